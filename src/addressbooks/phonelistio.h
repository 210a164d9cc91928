#pragma once

#include <QString>
#include <QStringList>

// Readers and writers of phone lists as text and CSV, and the choice of kind by
// file name. Rows have the book layout (fields separated by ";").

enum class TListKind { Text, Csv, Spreadsheet };

// The open and save dialogs' filter, as the language file gives it
// ("Description|patterns|..."), and the same for a Qt file dialog.
QString PhoneListFilter();
QString QtFileFilter(const QString& filter);

// The extension decides; other extensions go by the dialog's filter index
// (1-based: text, CSV, spreadsheet, any).
TListKind ChooseImportKind(const QString& path, int filterIndex);
struct TExportChoice {
    TListKind kind = TListKind::Text;
    QString path; // with the extension the kind adds when there was none
};
TExportChoice ChooseExportKind(const QString& path, int filterIndex);

// Phones of text lines: every tab, ";" and "," splits, pieces are trimmed and
// kept when valid, in order, repeats included.
void AppendPhonesFromLine(QStringView line, QStringList& phones);
QStringList ReadPhonesFromLines(const QStringList& lines);
QStringList ReadPhonesFromText(const QString& path, bool* ok = nullptr, QString* error = nullptr);

// Rows brought to n fields. Text: the book format (UTF-8, ";", CR LF). CSV:
// tab-separated, UTF-16 LE with byte-order mark. Both replace the file
// atomically; false when it could not be written.
bool WriteRowsToText(const QString& path, const QStringList& rows, int n);
bool WriteRowsToCsv(const QString& path, const QStringList& rows, int n);

// Asks before replacing an existing export file.
QString FileExistsQuestion(const QString& path);
