#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

// What the Lite window keeps in the settings store between runs: where it
// was, the recipients typed before and the phone book window's column width.
struct TLiteStored {
    QStringList recipients; // the drop-down's entries, newest first
    int widthPhoneCol = -1;
    std::optional<int> left;
    std::optional<int> top;
};

// Reads what the window kept; the older versions' histories are taken over
// (their single recipient list becomes a book of login).
TLiteStored ReadLiteStored(const QString& login);

// What the window keeps as it goes.
struct TLiteToStore {
    QPoint position;
    // With savePhones off the histories are erased instead.
    bool savePhones = true;
    QString current; // the number in the field
    QStringList numbers;
    QStringList group; // the first lines of the group field
    int widthPhoneCol = -1;
};
void WriteLiteStored(const TLiteToStore& kept);
