#pragma once

#include <QString>
#include <QStringList>

// A phone typed into the phone book window: 10 to 14 characters, the first a
// digit or "+", every other a digit.
bool IsValidBookPhone(const QString& phone);

// Caption of grid column k (from 0) beyond the name: "%3%" for k = 2.
QString VariableColumnCaption(int k);

// The fields of a book row: split at ";", the final ";" making no empty field.
QStringList BookRowFields(const QString& row);

// What "To sending" hands back: every row brought to n fields, and the checked
// rows as they are (none when no row or every row is checked).
struct TPhoneBookResult {
    QStringList save;
    QStringList send;
    QString bookName;
    QStringList books;
};
