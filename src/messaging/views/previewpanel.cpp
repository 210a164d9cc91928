#include "messaging/views/previewpanel.h"

#include "core/veluralng.h"
#include "service/formencoding.h"
#include "widgets/linklabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const char* def) {
    return LangString(QStringLiteral("messages"), QString::fromLatin1(key), QString::fromUtf8(def));
}

QString NoneText() {
    return Text("PreviewNone", "Preview: the text each of the first recipients gets shows here");
}

} // namespace

TPreviewPanel::TPreviewPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlPreview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* head = new QHBoxLayout;
    lblPreviewTo = new QLabel(this);
    lblPreviewTo->setObjectName(QStringLiteral("lblPreviewTo"));
    lblPreviewPrev = new TLinkLabel(QStringLiteral("\u2039"), this);
    lblPreviewPrev->setObjectName(QStringLiteral("lblPreviewPrev"));
    lblPreviewNext = new TLinkLabel(QStringLiteral("\u203A"), this);
    lblPreviewNext->setObjectName(QStringLiteral("lblPreviewNext"));
    lblPreviewCount = new QLabel(this);
    lblPreviewCount->setObjectName(QStringLiteral("lblPreviewCount"));
    // Kept next to the text they belong to when the caption has room above.
    head->addWidget(lblPreviewTo, 1);
    head->addWidget(lblPreviewPrev, 0, Qt::AlignBottom);
    head->addSpacing(6);
    head->addWidget(lblPreviewNext, 0, Qt::AlignBottom);
    layout->addLayout(head);
    // A long text never widens the view: the label wraps instead.
    lblPreviewTo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblPreviewTo->setWordWrap(true);
    lblPreviewTo->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // The caption keeps the height of its longest text and the arrows their
    // room while hidden: a new caption moves nothing below it.
    lblPreviewTo->installEventFilter(this);
    for (TLinkLabel* arrow : {lblPreviewPrev, lblPreviewNext}) {
        QFont big = arrow->font();
        big.setPointSizeF(big.pointSizeF() * 1.4);
        big.setBold(true);
        arrow->setFont(big);
        QSizePolicy keep = arrow->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        arrow->setSizePolicy(keep);
    }
    mmPreview = new QPlainTextEdit(this);
    mmPreview->setObjectName(QStringLiteral("mmPreview"));
    mmPreview->setReadOnly(true);
    mmPreview->setFocusPolicy(Qt::ClickFocus);
    mmPreview->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Named for screen readers by whom the preview is for, whatever that says.
    lblPreviewTo->setBuddy(mmPreview);
    // A few lines: what a long message looks like, without crowding the editor.
    SetTextLines(3);
    QPalette quiet = mmPreview->palette();
    quiet.setColor(QPalette::Base, quiet.color(QPalette::Window));
    mmPreview->setPalette(quiet);
    layout->addWidget(mmPreview);
    layout->addWidget(lblPreviewCount, 0, Qt::AlignRight);

    connect(lblPreviewPrev, &TLinkLabel::clicked, this, [this] { Step(-1); });
    connect(lblPreviewNext, &TLinkLabel::clicked, this, [this] { Step(1); });
    ShowNothing();
}

void TPreviewPanel::SetTextLines(int lines) {
    const QFontMetrics metrics(mmPreview->font());
    // The margins of the frame and the document, and a little room below the
    // last line, so `lines` lines show without a scroll bar.
    mmPreview->setFixedHeight(lines * metrics.lineSpacing() + 2 * mmPreview->frameWidth() +
                              int(mmPreview->document()->documentMargin() * 2) + 6);
}

bool TPreviewPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblPreviewTo && event->type() == QEvent::Resize)
        ReserveCaption();
    return QWidget::eventFilter(watched, event);
}

void TPreviewPanel::ReserveCaption() {
    // The text without recipients is the longest in every language.
    const QRect room(0, 0, std::max(1, lblPreviewTo->contentsRect().width()), QWIDGETSIZE_MAX);
    lblPreviewTo->setMinimumHeight(
        lblPreviewTo->fontMetrics().boundingRect(room, Qt::TextWordWrap, NoneText()).height());
}

void TPreviewPanel::Compute(std::function<TMessagePreview()> job) {
    const TLatestOnly::TToken token = m_latest.Next();
    ++m_running;
    RunLongJob(this, std::move(job), [this, token](TMessagePreview preview) {
        --m_running;
        if (!m_latest.IsLatest(token))
            return;
        m_preview = std::move(preview);
        m_current = std::min<int>(m_current, std::max(0, int(m_preview.phones.size()) - 1));
        ShowCurrent();
        Q_EMIT computed();
    });
}

void TPreviewPanel::ShowNothing() {
    m_latest.Drop(); // a result on its way is no longer wanted
    m_preview = {};
    m_current = 0;
    ShowCurrent();
}

void TPreviewPanel::Step(int by) {
    const int count = int(m_preview.phones.size());
    if (count == 0)
        return;
    m_current = std::clamp(m_current + by, 0, count - 1);
    ShowCurrent();
}

void TPreviewPanel::Retranslate() {
    ReserveCaption();
    ShowCurrent();
}

void TPreviewPanel::ShowCurrent() {
    const int count = int(m_preview.phones.size());
    lblPreviewPrev->setVisible(count > 1);
    lblPreviewNext->setVisible(count > 1);
    lblPreviewPrev->setEnabled(m_current > 0);
    lblPreviewNext->setEnabled(m_current + 1 < count);
    if (count == 0) {
        lblPreviewTo->setText(NoneText());
        lblPreviewCount->clear();
        mmPreview->clear();
        return;
    }
    lblPreviewTo->setText(FormatLangText(
        Text("PreviewTo", "Preview for %s (%d of %d):"),
        {m_preview.phones.at(m_current), QString::number(m_current + 1), QString::number(count)}));
    const QString& text = m_preview.texts.at(m_current);
    lblPreviewCount->setText(m_preview.counts.at(m_current).Display() + QStringLiteral(", ") +
                             LangCount(QStringLiteral("messages"), QStringLiteral("PreviewChars"),
                                       MessageWireText(text).size(), QStringLiteral("%d character"),
                                       QStringLiteral("%d characters")));
    mmPreview->setPlainText(text);
}
