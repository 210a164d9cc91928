/*
 * Provides a status line made of a word-wrapped label and a "More..." link, plus a small
 * busy-state helper. ShowCode, ShowError and ShowNotice all end in Set, which records the shown
 * code and tone, styles the label, and shows the link only for a non-zero code. An event filter on
 * the label makes an error's text request help and a Good notice emit noticeClicked, with an
 * underline while the mouse is over it. TBusyState disables a view's inputs and drives its busy
 * bar together.
 */
#include "widgets/statusline.h"

#include "core/errortexts.h"
#include "widgets/busybar.h"
#include "widgets/linklabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {
const QString kErrorStyle = QStringLiteral("color: red");
const QString kHintStyle = QStringLiteral("color: grey");
const QString kGoodStyle = QStringLiteral("color: #008000");
const QString kBusyStyle = QStringLiteral("color: grey; font-style: italic");
} // namespace

TStatusLine::TStatusLine(QWidget* parent, const QString& linkName, const QString& labelName)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pnlError"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lbHintToPhoneBook = new QLabel(this);
    lbHintToPhoneBook->setObjectName(labelName);
    lbHintToPhoneBook->setWordWrap(true);
    // The filter below turns clicks and hovers on the text into signals and underlines.
    lbHintToPhoneBook->installEventFilter(this);
    m_link = new TLinkLabel(QStringLiteral("More..."), this);
    m_link->setObjectName(linkName);
    m_link->hide();
    layout->addWidget(lbHintToPhoneBook, 1);
    layout->addWidget(m_link);
    connect(m_link, &TLinkLabel::clicked, this, [this] {
        // The link is hidden for code 0, but this guard keeps a click from requesting help for 0.
        if (m_code != 0)
            Q_EMIT helpRequested(m_code);
    });
    hide();
}

void TStatusLine::SetHint(const QString& hint) {
    m_hint = hint;
    // A shown error stays; the new hint appears at the next Clear or success.
    if (m_code == 0)
        Clear();
}

void TStatusLine::ShowCode(int code, const QString& serviceText) {
    switch (ErrorDisplayFor(code)) {
    case TErrorDisplay::Unchanged:
        return;
    case TErrorDisplay::Success:
        Set(0, m_hint, kHintStyle, TTone::Normal);
        // With no hint the whole line hides instead of leaving an empty row.
        setVisible(!m_hint.isEmpty());
        return;
    case TErrorDisplay::Error:
        ShowError(code, FormatListError(code, serviceText));
        return;
    }
}

void TStatusLine::ShowError(int code, const QString& text) {
    Set(code, text, kErrorStyle, TTone::Normal);
    show();
}

void TStatusLine::ShowNotice(const QString& text, TTone tone) {
    // Normal gets an empty style sheet, so the default colour; Warning is red like an error but,
    // having code 0, gets no link.
    const QString style = tone == TTone::Good      ? kGoodStyle
                          : tone == TTone::Busy    ? kBusyStyle
                          : tone == TTone::Warning ? kErrorStyle
                                                   : QString();
    Set(0, text, style, tone);
    show();
}

void TStatusLine::SetEmphasis(bool bold) {
    QFont f = lbHintToPhoneBook->font();
    f.setBold(bold);
    lbHintToPhoneBook->setFont(f);
}

void TStatusLine::Set(int code, const QString& text, const QString& style, TTone tone) {
    m_code = code;
    m_tone = tone;
    lbHintToPhoneBook->setText(text);
    lbHintToPhoneBook->setStyleSheet(style);
    lbHintToPhoneBook->setCursor(code != 0 || tone == TTone::Good ? Qt::PointingHandCursor
                                                                  : Qt::ArrowCursor);
    // Removes an underline left by hovering over an earlier Good notice; a Good notice keeps its
    // current hover state.
    if (tone != TTone::Good) {
        QFont f = lbHintToPhoneBook->font();
        f.setUnderline(false);
        lbHintToPhoneBook->setFont(f);
    }
    AttachErrorCode(lbHintToPhoneBook, code);
    AttachErrorCode(m_link, code);
    m_link->setVisible(code != 0);
}

bool TStatusLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lbHintToPhoneBook)
        return QWidget::eventFilter(watched, event);
    // The error text itself opens the help too; a Good notice reads as a link.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled()) {
        if (m_code != 0)
            Q_EMIT helpRequested(m_code);
        else if (m_tone == TTone::Good && !lbHintToPhoneBook->text().isEmpty())
            Q_EMIT noticeClicked();
    }
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        QFont f = lbHintToPhoneBook->font();
        // Underlined on Enter and plain again on Leave, and only for a Good notice with no code.
        f.setUnderline(event->type() == QEvent::Enter && m_tone == TTone::Good && m_code == 0);
        lbHintToPhoneBook->setFont(f);
    }
    // The event is passed on to the base filter rather than consumed, so the label still handles
    // it.
    return QWidget::eventFilter(watched, event);
}

TBusyState::TBusyState(TBusyBar* bar, QList<QWidget*> inputs) : m_bar(bar) {
    // Held as QPointer, so an input deleted while this state lives is skipped in Set.
    for (QWidget* input : inputs)
        m_inputs.append(input);
}

void TBusyState::Set(bool busy) {
    m_busy = busy;
    for (const QPointer<QWidget>& input : std::as_const(m_inputs))
        if (input)
            input->setEnabled(!busy);
    // The bar may already be gone; Hold gets this state along with the flag.
    if (m_bar)
        m_bar->Hold(this, busy);
}
