#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>

// The send view's memo: while it is empty and has no focus it shows hint lines
// in grey, line i at i times the height of "MLZ" plus one pixel from the top.
// A typing guard may discard typed characters (pasted text is never filtered).
// Its text is the user's: translating the view leaves it alone.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    void setTextHint(const QStringList& lines);
    QStringList textHint() const { return m_hint; }

    // The plain text, read from the document once per change and shared by
    // every reader: at a million lines a read is tens of milliseconds, so
    // after a change it is read ahead in slices between events.
    QString text() const;
    // Counts the document's changes: a text read at one count is still the
    // text while the count stays.
    quint64 textRevision() const { return m_textRevision; }

    // Returns false to discard a typed character: a printable one, or a line
    // break (Enter as CR, Ctrl+Enter as LF). Editing keys (Delete, Backspace,
    // the arrows) and shortcuts (cut, copy, paste, undo) never reach it;
    // Ctrl+A always selects all.
    std::function<bool(QChar typed)> keyAllowed;

    // A long paste is prepared on a worker and goes in piece by piece between
    // events; read-only meanwhile.
    bool isPasting() const { return m_pasting; }
    // Inserts text at the cursor as a paste does, a long text piece by piece;
    // during a paste it goes in after the text being pasted.
    void insertLongText(QString text);

    // Lines of a long paste that hold a phone number alone share blocks of up
    // to some hundred lines (joined by line separators): a block per line
    // makes a million pasted numbers take seconds and hundreds of MB. The text
    // is the same; only lines such as a book's line keep blocks of their own,
    // so a search for a whole line still finds them.
    void setGroupPastedNumbers(bool group) { m_groupNumbers = group; }

Q_SIGNALS:
    void focusLost();
    void pasteFinished();
    // A character keyAllowed refused, once its key is let go (a tool tip
    // shown earlier would go with the key's release).
    void keyRefused(QChar typed);

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void InsertNextPieces();
    // Reads on from where the last slice stopped; a negative budget reads to
    // the end.
    void ReadBlocks(qint64 budgetMs) const;
    void ReadAheadLater();

    QChar m_refused;
    QStringList m_hint;
    mutable QString m_text;
    mutable bool m_textRead = false;
    mutable bool m_readStarted = false;
    mutable QTextBlock m_readBlock; // the next block to read
    bool m_readAheadQueued = false;
    quint64 m_textRevision = 0;
    bool m_groupNumbers = false;
    bool m_pasting = false;
    QString m_pending; // rest of a long paste
    QString m_queued;  // text to go in after the paste under way
    qsizetype m_pendingAt = 0;
    QTextCursor m_pasteCursor;
};

// A help icon: its hint is its text, so translating the view leaves its
// drawing alone (the language keys of the icons name their hints). Tab reaches
// it and shows the hint, which is also its name for screen readers.
class THelpIcon : public QLabel {
    Q_OBJECT
public:
    explicit THelpIcon(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowHint();
};
