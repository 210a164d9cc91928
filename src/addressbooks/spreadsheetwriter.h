#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Writes one sheet of an .xlsx workbook. cells holds rows from 1, values from
// column 1. A value beginning with "'" is text without the apostrophe; other
// values are numbers when they read as one, else text (never a formula, so a
// cell from outside cannot run anything when opened).
//
// With an empty path, or when the file cannot be saved, the workbook goes to a
// temporary file opened with the desktop's spreadsheet application ("shown").
struct TSpreadsheetWrite {
    enum Outcome { Saved, Shown, Failed } outcome = Failed;
    QString path;  // the file written
    QString error; // for Failed, and for Shown when no application opened it
    bool Ok() const { return outcome != Failed; }
};
TSpreadsheetWrite WriteSpreadsheet(const QString& path, const QString& sheetName,
                                   const QList<QStringList>& cells);

// One sheet of a workbook, its rows made one at a time as they are written, so
// a long table is never held twice. row(r) gives the values of row r + 1.
struct TSheetData {
    QString name;
    qsizetype rows = 0;
    std::function<QStringList(qsizetype row)> row;
};
// Writes the sheets in order, falling back to a temporary file as
// WriteSpreadsheet does, but shows nothing: any thread may call it.
// A result with outcome Shown is for ShowWorkbook.
TSpreadsheetWrite WriteWorkbook(const QString& path, const QList<TSheetData>& sheets);
// Opens a workbook WriteWorkbook could only write to a temporary file, and
// sets result.error when no application opened it. UI thread.
void ShowWorkbook(TSpreadsheetWrite& result);

// The workbook alone, no showing; false when it could not be written.
bool WriteXlsxFile(const QString& path, const QString& sheetName, const QList<QStringList>& cells);

// Rows of a book for the export: n fields, the phone as text.
QList<QStringList> BookRowsToCells(const QStringList& rows, int n);
