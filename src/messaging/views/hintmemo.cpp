#include "hintmemo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextCursor>
#include <QTimer>

namespace {
// Characters of one piece of a long paste: laid out well within a frame.
constexpr qsizetype kPasteSlice = 64 * 1024;
} // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Long recipient lists stay cheap: no wrapping means one layout line per line.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Neither a message nor a list of numbers holds tabs: Tab moves on, so
    // the keyboard alone gets past the memo.
    setTabChangesFocus(true);
}

void TMemo::setTextHint(const QStringList& lines) {
    m_hint = lines;
    viewport()->update();
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (isPasting() || !source->hasText())
        return;
    if (source->text().size() <= kPasteSlice) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    insertLongText(source->text());
}

void TMemo::insertLongText(const QString& text) {
    if (isPasting()) {
        m_pending += text;
        return;
    }
    // A million pasted numbers would freeze the window for seconds in one go.
    m_pending = text;
    m_pendingAt = 0;
    setReadOnly(true);
    InsertNextPiece();
}

void TMemo::InsertNextPiece() {
    qsizetype end = std::min(m_pendingAt + kPasteSlice, m_pending.size());
    // Whole lines per piece, so each line is laid out once.
    if (end < m_pending.size()) {
        const qsizetype lineEnd = m_pending.lastIndexOf(u'\n', end - 1);
        if (lineEnd >= m_pendingAt)
            end = lineEnd + 1;
    }
    QTextCursor cursor = textCursor();
    cursor.insertText(m_pending.mid(m_pendingAt, end - m_pendingAt));
    setTextCursor(cursor);
    m_pendingAt = end;
    if (m_pendingAt < m_pending.size()) {
        QTimer::singleShot(0, this, &TMemo::InsertNextPiece);
        return;
    }
    m_pending.clear();
    setReadOnly(false);
    Q_EMIT pasteFinished();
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
    // A line wider than the memo goes on below rather than being cut.
    int top = 1;
    for (const QString& line : m_hint) {
        const QRect room(5, top, std::max(1, viewport()->width() - 10), viewport()->height());
        QRect used;
        painter.drawText(room, Qt::TextWordWrap, line, &used);
        top += lineHeight * std::max(1, qRound(double(used.height()) / metrics.lineSpacing()));
    }
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // What the key types, if anything. Delete and Backspace come with control
    // characters as their text (Delete as U+007F on X11); a key held with Ctrl
    // is a shortcut, whatever its text.
    const bool control = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    QChar typed;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        typed = control ? QChar(u'\n') : QChar(u'\r');
    else if (!control && !event->text().isEmpty() && event->text().at(0).isPrint())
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
