#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>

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

    // Returns false to discard a typed character: a printable one, or a line
    // break (Enter as CR, Ctrl+Enter as LF). Editing keys (Delete, Backspace,
    // the arrows) and shortcuts (cut, copy, paste, undo) never reach it;
    // Ctrl+A always selects all.
    std::function<bool(QChar typed)> keyAllowed;

    // A long paste goes in piece by piece between events; read-only meanwhile.
    bool isPasting() const { return !m_pending.isEmpty(); }
    // Inserts text at the cursor as a paste does, a long text piece by piece;
    // during a paste it goes in after the text being pasted.
    void insertLongText(const QString& text);

Q_SIGNALS:
    void focusLost();
    void pasteFinished();

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void InsertNextPiece();

    QStringList m_hint;
    QString m_pending; // rest of a long paste
    qsizetype m_pendingAt = 0;
};

// A help icon: its hint is its text, so translating the view leaves its
// drawing alone (the language keys of the icons name their hints).
class THelpIcon : public QLabel {
    Q_OBJECT
public:
    explicit THelpIcon(QWidget* parent = nullptr);
};
