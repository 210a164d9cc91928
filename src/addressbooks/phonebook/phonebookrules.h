#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

struct TLoadedList;

// A phone typed into the phone book window: 10 to 14 characters, the first a
// digit or "+", every other a digit.
bool IsValidBookPhone(const QString& phone);

// A book's grid: one list per column (phone, name, %3%...), entry r of each
// belonging to record r, the phones' online ids ("0": none), and the records
// to check.
struct TBookGrid {
    std::deque<QStringList> cols;
    QStringList ids;
    std::vector<int> checked;
};
// Made from book rows off the UI thread: brackets, quotes and blanks left out
// of each phone, a column for every field of the widest row (phone and name at
// least), ids padded with "0", and checked the records whose phone is one of
// `wanted` without regard to case.
TBookGrid MakeBookGrid(const QStringList& rows, QStringList ids, const QStringList& wanted);
// The same from a book the book source loaded, its lists taken over.
TBookGrid MakeBookGrid(const TLoadedList& list, const QStringList& wanted);
// The grid's records as book rows (JoinRowFields).
QStringList GridBookRows(const std::deque<QStringList>& cols);

// An online book's text in the book lists: its name and the translated marker.
QString OnlineBookText(const QString& name);

// What "To sending" hands back: every row brought to n fields, the checked
// rows as they are (none when no row or every row is checked), and the
// chosen book and every book of the list as shown, each with its kind: a
// local book's name may itself end in the online marker.
struct TPhoneBookResult {
    QStringList save;
    QStringList send;
    QString bookName;
    bool bookOnline = false;
    QStringList books;
    QList<bool> booksOnline;
    // The local book `name` went online as the window closed.
    void BookUploaded(const QString& name);
};
