#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

// Cleans a recipient list in place: drops punctuation and blanks inside lines,
// optionally trims and drops empty lines and removes repeated lines (the first
// occurrence stays, order is kept).
void CleanPhoneList(QStringList& list, bool removeDuplicates, bool trimLines);

struct TPhoneListCheck {
    bool ok = false;
    bool duplicatesRemoved = false;
    QString errorText;      // one "ErrInLine" line per wrong number
    QString duplicatesText; // CR LF + number for each removed repeat
};
// The Lite recipient fields' check while the user types; cleans the list.
TPhoneListCheck CheckPhoneList(QStringList& list, bool singleNumber);
// Message of removed repeats for the Lite group field.
QString DuplicatesRemovedMessage(const TPhoneListCheck& check);

// Lite personal values: one entry per recipient with as many fields as the
// message's highest %N% placeholder; bookRows are the phone book's lines.
void FillListPersonal(const QStringList& listToSend, QStringList& listPersonal,
                      const QString& message, const QStringList& bookRows);

// The Lite list at Send time: trimmed, cleaned, repeats removed.
QStringList LiteSendList(const QStringList& lines);

// What the Pro send view sends to: typed numbers as one group, online books one
// campaign each.
struct TListForSend {
    QStringList PhoneList;
    // Personal values of PhoneList's numbers from the columns of the local
    // books they came from (FillListPersonal); empty: none.
    QStringList PersonalList;
    QStringList BookList;
    int TransCount = 0;
    double TotalCost = 0;
    QString Currency;
};

// Rows of the send view's book tree: display name and online id ("0": local).
struct TAddressBookList {
    QStringList BookList;
    QStringList StatusList;
};

// Reads the lines of a local book by name; false with a message when the file
// cannot be read.
using TBookLinesReader =
    std::function<bool(const QString& name, QStringList* lines, QString* error)>;

// Local book name from a tree row's display name "Name [12]".
QString BookNameFromDisplay(const QString& display);

// The Pro send list from the checked rows of books and the manual input; false
// in *ok with the file error when a checked local book cannot be read. Returns
// whether at least one number or book was taken. bookRows, when given, gets the
// lines of the checked local books, for the personal values.
bool BuildProSendList(const TAddressBookList& books, const QList<bool>& checked,
                      const QStringList& manualInput, const TBookLinesReader& readBook,
                      TListForSend& out, QString* error, QStringList* bookRows = nullptr);

// The Pro manual input's typing filter: digits, "+", "-", brackets and Enter
// (CR). Editing keys, shortcuts and pasted text are not filtered.
bool ManualInputKeyAllowed(QChar typed);
// The memo line naming a checked book.
QString ManualInputBookLine(const QString& displayName);
