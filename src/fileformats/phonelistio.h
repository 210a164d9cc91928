#pragma once

#include "fileformats/spreadsheetreader.h"

#include <QString>
#include <QStringList>

#include <functional>

// Readers and writers of phone lists as text and CSV, and the choice of kind by
// file name. Rows have the book layout (fields separated by ";").

enum class TListKind { Text, Csv, Spreadsheet };

// The open dialogs' filter ("Description|patterns|..."): every supported
// kind first, then the entries the language file gives.
QString PhoneListFilter();
// The save dialogs' filter: text, CSV, spreadsheet, any; no .xls, which is
// read but never written.
QString PhoneListSaveFilter();
// The same for a Qt file dialog.
QString QtFileFilter(const QString& filter);

// The extension decides; other extensions go by the open dialog's filter
// index (1-based: all supported, text, CSV, spreadsheet, any).
TListKind ChooseImportKind(const QString& path, int filterIndex);
// The save dialog's filter index (1-based: text, CSV, spreadsheet, any)
// decides for a name without extension; ".xlsx" and ".ods" write that workbook; ".xls" writes an
// .xlsx under that name with the extension made ".xlsx" (the old format is not written).
struct TExportChoice {
    TListKind kind = TListKind::Text;
    QString path; // with the extension the kind adds when there was none
};
TExportChoice ChooseExportKind(const QString& path, int filterIndex);

// Every text and CSV file is read by the CSV reader (csvtext.h): the whole
// file decoded (byte-order mark, UTF-8, UTF-16 or Windows-1251), the
// separator detected, record passes each record's fields and the line it
// began on, and stops the read by returning false. A quote that never closes
// fails the read, naming its line, rather than take the rest of the file as
// one field. The error names the file. With maxFields, fields past it are
// left out, and widest (when given) tells the most fields a record had up to
// its last non-empty one.
using TRecordSink = std::function<bool(const QStringList& fields, qint64 line)>;
TReadResult ReadCsvFile(const QString& path, const TRecordSink& record,
                        const TReadProgress& progress = {}, qsizetype maxFields = -1,
                        qsizetype* widest = nullptr);
// The message of a quote that never closes.
QString UnclosedQuoteError(const QString& path, qint64 line);

// Phones of a text: each field of each record, split further at every tab,
// ";", "," and line break, pieces trimmed and kept when valid, in order, repeats included.
void AppendPhonesFromLine(QStringView line, QStringList& phones);
QStringList ReadPhonesFromCsvText(const QString& text);
TReadResult ReadPhonesFromCsv(const QString& path, QStringList& phones,
                              const TReadProgress& progress = {});
QStringList ReadPhonesFromText(const QString& path, bool* ok = nullptr, QString* error = nullptr);

// Rows of a text or CSV file in the book layout: the fields joined by ";",
// a ";" inside a field written as "," and a line break as a blank, so no field
// spills into the next; a blank line is an empty row.
QString RecordToBookRow(const QStringList& fields);
// One field appended to a book row so.
void AppendBookField(QString& row, QStringView field);
QStringList ReadRowsFromCsv(const QString& path, TReadResult* result = nullptr,
                            const TReadProgress& progress = {});

// Rows brought to n fields. Text: the book format (UTF-8, ";", CR LF). CSV:
// tab-separated, fields quoted as RFC 4180 wants, UTF-16 LE with byte-order
// mark. Both are exports other programs open: a field that would run as a
// formula is written as text (NeutralizeFormula). Both replace the file
// atomically; false when it could not be written.
bool WriteRowsToText(const QString& path, const QStringList& rows, int n);
bool WriteRowsToCsv(const QString& path, const QStringList& rows, int n);

// Asks before replacing an existing export file.
QString FileExistsQuestion(const QString& path);
