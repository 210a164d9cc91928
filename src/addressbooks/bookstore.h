#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TSettingsStore;

// Local phone books: one text file per book in the account's "Book" folder, one
// row per recipient, fields phone;name;values... each followed by ";". Rows
// travel in the form JoinRowFields makes (a field with a separator, a quote or
// a line break quoted); ReadBookLines and WriteBookLines are the one reader and
// writer of book files, and keep every field as it was.

// The account's book folder, with a trailing slash (not created here).
QString BookFolder(const QString& login);
bool EnsureBookFolder(const QString& login);
// Book folder + name + ".txt". Empty for a name CheckBookName refuses, so a
// name never leads out of the folder.
QString BookFilePath(const QString& login, const QString& name);
// When each book was made is kept in a record of its own beside the books
// (a book file's time changes with every edit, and older versions' files carry
// none): "Created" stays, and the books keep one order. A book the record
// does not know yet (an older version's, or one copied in) is entered with its
// file's time the first time it is listed; a book gone is dropped from it.
struct TLocalBook {
    QString name;
    QDateTime created; // UTC
};
// The "*.txt" files as books, the oldest first (then by name).
QList<TLocalBook> LocalBooks(const QString& login);
// Their names, in that order.
QStringList ListLocalBooks(const QString& login);

// Empty when name can be a book's file name, else the message to show.
QString CheckBookName(const QString& name);
// The ten characters other systems refuse in file names become "_".
QString SanitizeBookName(const QString& text);
// "yy-MM-dd_hh-mm-ss-zzz" of now.
QString NewBookName();

// Creation refuses an existing name (a name differing only in case is taken
// where the file system folds case); rename needs the old file and a free new
// name; both false when nothing changed.
bool CreateBook(const QString& login, const QString& name);
bool RenameBook(const QString& login, const QString& oldName, const QString& newName);
bool DeleteBook(const QString& login, const QString& name);

// Rows of the book, empty ones included; a missing file counts 0.
qsizetype CountBookLines(const QString& path);
// The book's rows. In a file written without quoting (every older book), tabs
// and commas separate fields as ";" does. A missing file is an empty book; ok
// is false (error names the file) when it exists but cannot be read.
QStringList ReadBookLines(const QString& path, bool* ok = nullptr, QString* error = nullptr);

// Caption of a book grid's column k (from 0) beyond the name: "%3%" for k = 2.
QString VariableColumnCaption(int k);

// Brackets, quotes and blanks removed from the phone field.
QString CleanBookPhone(const QString& row);

// Replaces the file atomically: UTF-8 without byte-order mark, CR LF after
// every row. A book whose rows hold no ",", tab, quote or line break is
// written as older versions wrote it; false (the old file kept) on any failure.
bool WriteBookLines(const QString& path, const QStringList& lines);

// Moves the recipient list of older versions out of the settings into a new
// book; returns the book's name, empty when there was none or it could not be
// written (the list then stays in the settings).
QString MigrateOldRecipientList(TSettingsStore& store, const QString& login);
