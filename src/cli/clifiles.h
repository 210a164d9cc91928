#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TNumberingPlugin;

// Phone lists from files: the readers of the address books, for scripts.

// A .csv, .xls, .xlsx or .ods file, whose phones a list input takes.
bool IsPhoneListFile(const QString& path);
// The phones the phone-only reader finds, as UTF-8 lines joined by line
// feeds; the kind follows the extension (other extensions read as text). False
// with a message naming the file.
bool ReadPhonesFromListFile(const QString& path, QByteArray* lines, QString* error);

// --list-phones FILE and --list-rows FILE: print one phone, or one row with
// its fields joined by ";", per line, as they are read (a sheet's rows once it
// is read whole). Exit code 0, or 1 with the message.
// With a country (read with plans, the numbering module), each number in
// international form, and each that cannot be a number of its country on
// stderr with the reason.
int ListPhonesCommand(const QString& path, const QString& country = {},
                      const TNumberingPlugin* plans = nullptr);
int ListRowsCommand(const QString& path);
// --list-contacts FILE: the contacts the import's guessed choice takes, one per
// line (phone first, fields joined by ";"), and "contacts N, repeats K,
// invalid M" on stderr.
int ListContactsCommand(const QString& path);
