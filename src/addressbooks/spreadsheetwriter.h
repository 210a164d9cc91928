#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

// The workbook alone, no showing; false when it could not be written.
bool WriteXlsxFile(const QString& path, const QString& sheetName, const QList<QStringList>& cells);

// Rows of a book for the export: n fields, the phone as text.
QList<QStringList> BookRowsToCells(const QStringList& rows, int n);
