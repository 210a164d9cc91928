#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;
class TLinkLabel;

// Rules and small parts the address book, phone list and exceptions views share.

// The search field's text: when the trimmed text is not empty, its digits, at
// most 14; else the text as it is.
QString SearchDigits(const QString& text);
// The add-phones dialog's phone field: only blanks, "(", ")", "-" and digits,
// nothing after the fourteenth digit; an all-blank text stays.
QString TypedPhoneText(const QString& text);
// Drops every phone (with its name at the same index) that `known` holds,
// comparing without regard to case; repeats inside `phones` stay. Names are
// padded with empty items to the number of phones.
void DropKnownPhones(const QStringList& known, QStringList& phones, QStringList& names);
// Lines of a multi-line text (CR LF, LF or CR); a last empty line is dropped.
QStringList TextLines(const QString& text);

// "Error:<code> <text>" of the error lines; without a text of the service, the
// program's own text for the code; empty for a code that is never shown.
QString ErrorLineText(int code, const QString& serviceText);

// The red error line with its "More..." link, the code in both tags.
class TErrorLine : public QWidget {
    Q_OBJECT
public:
    explicit TErrorLine(QWidget* parent);
    // Code 0 hides the line; a code that is never shown leaves it as it is.
    void Show(int code, const QString& serviceText);
    void Clear() { Show(0, {}); }
    int code() const { return m_code; }

Q_SIGNALS:
    void helpRequested(int code);

private:
    QLabel* lbHintToPhoneBook;
    TLinkLabel* lbWhy;
    int m_code = 0;
};

// The "Update" link's ten-second lock after a load: counts "Update(9)" down to
// "Update(0)" with the link disabled, then enables the plain caption.
class TUpdateCountdown : public QObject {
    Q_OBJECT
public:
    TUpdateCountdown(TLinkLabel* label, QObject* parent);
    // A load starts: the link is disabled and the time since the load is 0.
    void Restart();
    void Stop();
    int elapsedMs() const { return m_elapsed; }

private:
    void Tick();

    TLinkLabel* m_label;
    QTimer* tmUpdate;
    int m_elapsed = 0;
};
