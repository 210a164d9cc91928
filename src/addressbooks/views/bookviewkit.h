#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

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
// padded with empty items to the number of phones. Returns how many went.
qsizetype DropKnownPhones(const QStringList& known, QStringList& phones, QStringList& names);
// Lines of a multi-line text (CR LF, LF or CR); a last empty line is dropped.
QStringList TextLines(const QString& text);

// "Added phones: <count>", told in a view's status line.
QString AddedPhonesText(qsizetype count);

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
