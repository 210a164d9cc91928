#include "hintmemo.h"

#include <QKeyEvent>
#include <QPainter>

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Long recipient lists stay cheap: no wrapping means one layout line per line.
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TMemo::setTextHint(const QStringList& lines) {
    m_hint = lines;
    viewport()->update();
}

void TMemo::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (m_hint.isEmpty() || hasFocus() || !document()->isEmpty())
        return;
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(QColor(Qt::gray));
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.boundingRect(QStringLiteral("MLZ")).height();
    for (int i = 0; i < m_hint.size(); ++i)
        painter.drawText(5, i * lineHeight + 1 + metrics.ascent(), m_hint.at(i));
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    if (control && event->key() == Qt::Key_A) {
        selectAll();
        return;
    }
    QChar typed;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        typed = control ? QChar(u'\n') : QChar(u'\r'); // Ctrl+Enter is a line feed
    else if (control && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        typed = QChar(char16_t(event->key() - Qt::Key_A + 1));
    else if (!event->text().isEmpty())
        typed = event->text().at(0);
    if (keyAllowed && !typed.isNull() && !keyAllowed(typed)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    viewport()->update();
    Q_EMIT focusLost();
}

THelpIcon::THelpIcon(QWidget* parent) : QLabel(QStringLiteral("(?)"), parent) {
    setStyleSheet(QStringLiteral("color: #2a6fb0; font-weight: bold;"));
}
