#pragma once

#include "service/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

// The rows of one phone list as the phone list view shows them, and the list
// work done on them off the UI thread: decoding a book, writing its lines,
// dropping removed rows. No widgets.

// A local book's columns past the name, one list per column, entry r of each
// belonging to record r; a deque keeps each list where the grid reads it.
using TBookColumns = std::deque<QStringList>;

// A book read and decoded on a worker. Shared pointers: the view swaps the
// lists in without copying a million rows on the UI thread.
struct TLoadedList {
    std::shared_ptr<TPhoneList> rows = std::make_shared<TPhoneList>();
    std::shared_ptr<TBookColumns> extra = std::make_shared<TBookColumns>();
    // An online book's variables per row, as the service keeps them.
    std::shared_ptr<QStringList> variables = std::make_shared<QStringList>();
    int exceptions = 0; // counted here: a pass over a million rows stalls the UI thread
    int code = 0;
    QString text;
    bool unreadable = false; // a local book's file that could not be read
};

// Rows whose status is "1".
int CountExceptions(const TPhoneList& rows);
// Appends the fields from `first` on of a row to the further columns as
// record `record`, adding columns (empty for the records before).
void AppendFurther(TBookColumns& extra, qsizetype record, const QStringList& fields,
                   qsizetype first);
// A local book: phone, name and status are its first three fields; the third
// and every further one are its further columns as well. An unreadable file:
// code kFileErrorCode and why in text.
TLoadedList DecodeLocalBook(const QString& path);
// An online book's answer: the decoder leaves each phone's variables text
// where the name goes; its values are shown as a local book's fields, the
// first one as the name. A text that its values write again byte for byte is
// dropped (a null string) and made again when it goes back to the service;
// any other is kept as the service has it.
TLoadedList DecodeOnlineBook(QByteArray answer);
// A local book's rows: phone, name and the further columns up to the row's
// last value (a row keeps the width it had).
QStringList BookLines(const TPhoneList& rows, const TBookColumns& extra);
// Values up to the last one set: what a row of values writes.
QStringList WithoutTrailingEmpty(QStringList values);
// Variables with value `index` (0 the name) set to text: every other value goes
// back byte for byte as the service keeps it, each followed by ";".
QString WithValue(const QString& variables, qsizetype index, const QString& text);
// Row `record` set to phone and variables (its values: the name and the
// further columns), adding columns where the values need them.
void SetRow(TPhoneList& rows, TBookColumns& extra, int record, const QString& phone,
            const QString& variables);
// Drops every phone (with its name at the same index) that `known` holds,
// comparing without regard to case; repeats inside `phones` stay. Names are
// padded with empty items to the number of phones. Returns how many went.
qsizetype DropKnownPhones(const QStringList& known, QStringList& phones, QStringList& names);
// The first row other than `except` whose phone is `phone` (without regard to
// case when cs says so); -1 when none. The repeat check of an edit, on the UI
// thread: it reads only the rows' sizes and, for a phone of the same size,
// its characters.
qsizetype FindRepeatPhone(const QStringList& phones, QStringView phone, qsizetype except,
                          Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Phones with their names, or with an import's values (name and further
// columns), appended to a local book's rows.
void AppendBookRows(TPhoneList& rows, TBookColumns& extra, const QStringList& phones,
                    const QStringList& names, bool values);

// One mark per record of `count`, set for `records`.
std::vector<quint8> Marked(qsizetype count, const std::vector<int>& records);
// Drops the entries marked in `removed` (none past its end) in one pass,
// keeping the order. Only the entries between the marked ones and one end of
// the list move: those after the first marked one are moved toward the
// front, or, when fewer, those before the last marked one toward the back and
// the front dropped, which a list does without moving the rest.
void DropMarked(QStringList& list, const std::vector<quint8>& removed);
// Drops the marked rows from each list of rows and from the further columns.
void DropMarkedRows(TPhoneList& rows, TBookColumns& extra, const std::vector<quint8>& removed);
