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
} // namespace

TStatusLine::TStatusLine(QWidget* parent, const QString& linkName) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlError"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lbHintToPhoneBook = new QLabel(this);
    lbHintToPhoneBook->setObjectName(QStringLiteral("lbHintToPhoneBook"));
    lbHintToPhoneBook->setWordWrap(true);
    lbHintToPhoneBook->installEventFilter(this);
    m_link = new TLinkLabel(QStringLiteral("More..."), this);
    m_link->setObjectName(linkName);
    m_link->hide();
    layout->addWidget(lbHintToPhoneBook, 1);
    layout->addWidget(m_link);
    connect(m_link, &TLinkLabel::clicked, this, [this] {
        if (m_code != 0)
            Q_EMIT helpRequested(m_code);
    });
    hide();
}

void TStatusLine::SetHint(const QString& hint) {
    m_hint = hint;
    if (m_code == 0)
        Clear();
}

void TStatusLine::ShowCode(int code, const QString& serviceText) {
    switch (ErrorDisplayFor(code)) {
    case TErrorDisplay::Unchanged:
        return;
    case TErrorDisplay::Success:
        Set(0, m_hint, kHintStyle);
        setVisible(!m_hint.isEmpty());
        return;
    case TErrorDisplay::Error:
        Set(code, FormatListError(code, serviceText), kErrorStyle);
        show();
        return;
    }
}

void TStatusLine::ShowNotice(const QString& text) {
    Set(0, text, QString());
    show();
}

void TStatusLine::Set(int code, const QString& text, const QString& style) {
    m_code = code;
    lbHintToPhoneBook->setText(text);
    lbHintToPhoneBook->setStyleSheet(style);
    lbHintToPhoneBook->setCursor(code != 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    AttachErrorCode(lbHintToPhoneBook, code);
    AttachErrorCode(m_link, code);
    m_link->setVisible(code != 0);
}

bool TStatusLine::eventFilter(QObject* watched, QEvent* event) {
    // The error text itself opens the help too.
    if (watched == lbHintToPhoneBook && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_code != 0 && isEnabled())
        Q_EMIT helpRequested(m_code);
    return QWidget::eventFilter(watched, event);
}

TBusyState::TBusyState(TBusyBar* bar, QList<QWidget*> inputs) : m_bar(bar) {
    for (QWidget* input : inputs)
        m_inputs.append(input);
}

void TBusyState::Set(bool busy) {
    m_busy = busy;
    for (const QPointer<QWidget>& input : std::as_const(m_inputs))
        if (input)
            input->setEnabled(!busy);
    if (m_bar)
        m_bar->Hold(this, busy);
}
