#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Writes workbooks: .xlsx (libxlsxwriter), or .ods when the path ends so
// (content.xml through libzip). A cell's type comes from its column, never
// from its text: text columns hold text (a value beginning with "=" is text,
// never a formula, so a cell from outside cannot run anything when opened;
// "1e5" stays "1e5"), counts are numbers, money is a number shown with its
// currency, times are dates with a date format. A value a typed column cannot
// read (a "-" for no speed) is written as text. Columns are as wide as their
// content.
//
// With an empty path, or when the file cannot be saved, the workbook goes to a
// temporary file opened with the desktop's spreadsheet application ("shown").
//
// An xlsx cell holds at most 32,767 characters: longer text is cut there and
// counted in cutCells (CutCellsText tells the user). An .ods keeps it whole.
struct TSpreadsheetWrite {
    enum Outcome { Saved, Shown, Failed } outcome = Failed;
    QString path;  // the file written
    QString error; // for Failed, and for Shown when no application opened it
    qsizetype cutCells = 0;
    bool Ok() const { return outcome != Failed; }
};
// "2 cells were longer than 32,767 characters ... and were cut"; empty for none.
QString CutCellsText(qsizetype cutCells);
// cells holds rows from 1, values from column 1, all text; a leading "'"
// (the old marker of text) is dropped.
TSpreadsheetWrite WriteSpreadsheet(const QString& path, const QString& sheetName,
                                   const QList<QStringList>& cells);

enum class TCellKind {
    Text,
    Number,   // "12", "-3.5", "2,5"
    Money,    // "12.50 UAH", "0.021 $": the amount, its currency in the format
              // (text when more than one amount: "2.00 EUR + 1.87 $")
    DateTime, // "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd"
};

// One sheet of a workbook, its rows made one at a time as they are written, so
// a long table is never held twice. row(r) gives the values of row r + 1.
struct TSheetData {
    QString name;
    qsizetype rows = 0;
    std::function<QStringList(qsizetype row)> row;
    QList<TCellKind> kinds;   // by column; columns past the end are text
    qsizetype headerRows = 0; // the first rows are captions: text, bold
    // A sheet of a caption and a value per row: the kind of each row's value
    // (the second column), in place of kinds.
    QList<TCellKind> valueKinds;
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

// Rows of a book for the export: n fields, every one text.
QList<QStringList> BookRowsToCells(const QStringList& rows, int n);
