#pragma once

#include <QString>
#include <QStringList>

// Phone numbers and book rows as text. Address books, statistics, messaging and
// the command-line client read and write both, so they live below all of them.

// Removes every "-", " ", "(" and ")".
QString StripPhone(const QString& phone);
// 8 to 14 characters after StripPhone, digits and "+" only; with a leading "+"
// at least 9.
bool IsValidPhone(QStringView phone);

// Fields of a book row: separated by ";", a final ";" opens no further field,
// an empty row has none. A field that begins with a quote runs to the closing
// quote, "" standing for one quote, so it may hold ";" and line breaks.
QStringList SplitRowFields(const QString& row);
// The same fields as they stand in the row, a quoted one with its quotes: a
// field written back this way reads as it was.
QStringList RawRowFields(const QString& row);
// Each field followed by ";"; a field holding ";" or a line break, or that
// begins with a quote, is quoted, so SplitRowFields gives it back as it was.
QString JoinRowFields(const QStringList& fields);
// The first field of a book row.
QString RowPhone(const QString& row);
// Exactly n fields, each followed by ";".
QString FitColumns(const QString& row, int n);
