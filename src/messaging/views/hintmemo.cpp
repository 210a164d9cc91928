#include "messaging/views/hintmemo.h"

#include "core/handback.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <utility>

namespace {

// A paste longer than this goes in piece by piece.
constexpr qsizetype kLongPaste = 16 * 1024;
// Line breaks in one piece of a long paste: each piece lays the last block out
// again, so a piece holds many blocks, yet goes in within milliseconds.
constexpr int kBreaksPerPiece = 512;
// Pieces go in for this long, then the events that waited meanwhile run.
constexpr qint64 kPasteTurnMs = 25;
// A slice of reading the text ahead: short, as typing may follow.
constexpr qint64 kReadTurnMs = 8;
// Pasted numbers a block holds at most: laid out in about a millisecond.
constexpr int kNumbersPerBlock = 256;

// A line holding one phone number as people write it.
bool IsNumberLine(QStringView line) {
    constexpr qsizetype kLongestNumber = 40;
    if (line.isEmpty() || line.size() > kLongestNumber)
        return false;
    bool digit = false;
    for (const QChar c : line) {
        if (c.isDigit())
            digit = true;
        else if (!QStringView(u" +-().").contains(c))
            return false;
    }
    return digit;
}

// The text with the line breaks between number lines as line separators, at
// most kNumbersPerBlock lines to a block; every other line break (CR LF, CR or
// LF, all one to the memo) as LF.
QString GroupNumberLines(const QString& text) {
    QString out;
    out.reserve(text.size());
    int inBlock = 1;
    bool previousIsNumber = false;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = QStringView(text).sliced(start, end - start);
        const bool isNumber = IsNumberLine(line);
        if (start > 0) {
            const bool join = isNumber && previousIsNumber && inBlock < kNumbersPerBlock;
            out += join ? QChar::LineSeparator : QChar(u'\n');
            inBlock = join ? inBlock + 1 : 1;
        }
        out += line;
        previousIsNumber = isNumber;
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return out;
}

} // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Long recipient lists stay cheap: no wrapping means one layout line per line.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Neither a message nor a list of numbers holds tabs: Tab moves on, so
    // the keyboard alone gets past the memo.
    setTabChangesFocus(true);
    // contentsChange comes before textChanged, so readers called from
    // textChanged already see the new text.
    const auto changed = [this] {
        ++m_textRevision;
        m_textRead = false;
        m_readStarted = false;
        m_readBlock = QTextBlock();
        m_text.clear();
        ReadAheadLater();
    };
    connect(document(), &QTextDocument::contentsChange, this, changed);
    connect(document(), &QTextDocument::contentsChanged, this, changed);
}

QString TMemo::text() const {
    if (!m_textRead)
        ReadBlocks(-1);
    return m_text;
}

// The same text toPlainText gives, block by block.
void TMemo::ReadBlocks(qint64 budgetMs) const {
    QElapsedTimer turn;
    turn.start();
    QTextBlock block = m_readBlock;
    if (!m_readStarted) {
        m_readStarted = true;
        m_text.reserve(document()->characterCount());
        block = document()->begin();
    } else {
        m_text += u'\n';
    }
    for (int read = 1; block.isValid(); ++read) {
        const qsizetype from = m_text.size();
        m_text += block.text();
        for (QChar *c = m_text.data() + from, *end = m_text.data() + m_text.size(); c != end; ++c)
            if (*c == QChar::LineSeparator || *c == QChar::ParagraphSeparator)
                *c = u'\n';
            else if (*c == QChar::Nbsp)
                *c = u' ';
        block = block.next();
        if (!block.isValid())
            break;
        if (budgetMs >= 0 && read % 64 == 0 && turn.elapsed() >= budgetMs) {
            m_readBlock = block;
            return;
        }
        m_text += u'\n';
    }
    m_readBlock = QTextBlock();
    m_textRead = true;
}

void TMemo::ReadAheadLater() {
    if (m_readAheadQueued || m_pasting)
        return;
    m_readAheadQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_readAheadQueued = false;
        if (m_textRead || m_pasting)
            return;
        ReadBlocks(kReadTurnMs);
        if (!m_textRead)
            ReadAheadLater();
    });
}

void TMemo::setTextHint(const QStringList& lines) {
    m_hint = lines;
    viewport()->update();
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (isPasting() || !source->hasText())
        return;
    if (source->text().size() <= kLongPaste) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    insertLongText(source->text());
}

void TMemo::insertLongText(QString text) {
    if (isPasting()) {
        m_queued += text;
        return;
    }
    // A million pasted numbers would freeze the window for seconds in one go.
    m_pasting = true;
    setReadOnly(true);
    m_pasteCursor = textCursor();
    if (!m_groupNumbers) {
        m_pending = std::move(text);
        QTimer::singleShot(0, this, &TMemo::InsertNextPieces);
        return;
    }
    // A tenth of a second at a million lines.
    RunLongJob(
        this, [text = std::move(text)] { return GroupNumberLines(text); },
        [this](QString grouped) {
            m_pending = std::move(grouped);
            InsertNextPieces();
        });
}

void TMemo::InsertNextPieces() {
    QElapsedTimer turn;
    turn.start();
    // A cursor of its own: the view follows the pasted text once, at the end,
    // not after every piece.
    do {
        // Whole lines per piece.
        qsizetype end = m_pendingAt;
        for (int breaks = 0; end < m_pending.size() && breaks < kBreaksPerPiece; ++end) {
            const QChar c = m_pending[end];
            if (c == u'\n' || c == u'\r')
                ++breaks;
        }
        if (end < m_pending.size() && m_pending[end - 1] == u'\r' && m_pending[end] == u'\n')
            ++end;
        m_pasteCursor.insertText(m_pending.mid(m_pendingAt, end - m_pendingAt));
        m_pendingAt = end;
    } while (m_pendingAt < m_pending.size() && turn.elapsed() < kPasteTurnMs);
    if (m_pendingAt < m_pending.size()) {
        QTimer::singleShot(0, this, &TMemo::InsertNextPieces);
        return;
    }
    if (!m_queued.isEmpty()) {
        m_pending = std::exchange(m_queued, QString());
        m_pendingAt = 0;
        QTimer::singleShot(0, this, &TMemo::InsertNextPieces);
        return;
    }
    setTextCursor(m_pasteCursor);
    m_pasteCursor = QTextCursor();
    m_pending.clear();
    m_pendingAt = 0;
    m_pasting = false;
    setReadOnly(false);
    ReadAheadLater();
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
        m_refused = typed;
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TMemo::keyReleaseEvent(QKeyEvent* event) {
    QPlainTextEdit::keyReleaseEvent(event);
    if (!m_refused.isNull() && !event->isAutoRepeat())
        Q_EMIT keyRefused(std::exchange(m_refused, QChar()));
}

void TMemo::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    // The memo itself repaints only around the cursor: the hint below would
    // stay and mix with what the user types.
    viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    viewport()->update();
    Q_EMIT focusLost();
}

THelpIcon::THelpIcon(QWidget* parent) : QLabel(QStringLiteral("(?)"), parent) {
    setStyleSheet(QStringLiteral("color: #2a6fb0; font-weight: bold;"));
    // Tab, not a click: clicking it must not take the focus from a field.
    setFocusPolicy(Qt::TabFocus);
}

bool THelpIcon::event(QEvent* event) {
    // "(?)" says nothing to a screen reader; the hint does.
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QLabel::event(event);
}

void THelpIcon::ShowHint() {
    if (!toolTip().isEmpty())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), toolTip(), this);
}

void THelpIcon::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        ShowHint();
        return;
    }
    QLabel::keyPressEvent(event);
}

void THelpIcon::keyReleaseEvent(QKeyEvent* event) {
    // Any key hides a tool tip: the Tab that brought the focus here would
    // take the hint away as it is let go.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        ShowHint();
    QLabel::keyReleaseEvent(event);
}

void THelpIcon::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    ShowHint();
    update();
}

void THelpIcon::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    if (QToolTip::isVisible() && QToolTip::text() == toolTip())
        QToolTip::hideText();
    update();
}

void THelpIcon::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
