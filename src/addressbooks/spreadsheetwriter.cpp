/*
 * Writes tables of text to .xlsx workbooks through libxlsxwriter. Each table comes as a TSheetData
 * whose row callback is asked for one row at a time. WriteXlsxSheets saves the workbook to a
 * temporary file beside the target and then renames it over the target. WriteWorkbook tries the
 * given path first, and if that fails it writes to the system temp folder instead. ShowWorkbook
 * then opens such a fallback file with the desktop's handler, and WriteSpreadsheet runs both steps
 * in order.
 */
#include "spreadsheetwriter.h"

#include "bookstore.h"
#include "phonerules.h"
#include "veluralng.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QUrl>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>

namespace {

// Excel's limit on the text of one cell.
constexpr qsizetype kMaxCellText = 32767;

// A plain decimal number as someone would type it.
bool ReadsAsNumber(const QString& value, double* number) {
    if (value.isEmpty() || value.size() > 30)
        return false;
    for (const QChar c : value)
        if (!c.isDigit() && c != u'.' && c != u'-' && c != u'+' && c != u'e' && c != u'E')
            return false;
    bool ok = false;
    *number = value.toDouble(&ok);
    // Input that passes the filter but does not parse, such as "1-2", is rejected, and so is any
    // result that is not finite.
    return ok && std::isfinite(*number);
}

QByteArray SheetName(lxw_workbook* workbook, const QString& name) {
    QByteArray utf8 = name.toUtf8();
    // A name the library already accepts is used exactly as given.
    if (workbook_validate_sheet_name(workbook, utf8.constData()) == LXW_NO_ERROR)
        return utf8;
    // Each character that sheet names may not hold is replaced by an underscore, so "Q1/Q2"
    // becomes "Q1_Q2". The name is then cut to 31 characters and stripped of apostrophes at either
    // end.
    QString fixed = name;
    for (QChar& c : fixed)
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    fixed = fixed.left(31);
    while (fixed.startsWith(u'\''))
        fixed.remove(0, 1);
    while (fixed.endsWith(u'\''))
        fixed.chop(1);
    utf8 = fixed.toUtf8();
    // A name the library still refuses after these changes falls back to "Sheet1".
    return workbook_validate_sheet_name(workbook, utf8.constData()) == LXW_NO_ERROR
               ? utf8
               : QByteArray("Sheet1");
}

bool WriteCells(lxw_worksheet* sheet, const TSheetData& data) {
    // Rows are written in ascending order, and cells left to right within each row.
    // Constant-memory mode needs this order, because it flushes each row as soon as the next one
    // begins.
    for (qsizetype r = 0; r < data.rows; ++r) {
        const QStringList row = data.row(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            const QString& value = row.at(c);
            // Empty values produce no cell at all, rather than an empty text cell.
            if (value.isEmpty())
                continue;
            const auto rr = lxw_row_t(r);
            const auto cc = lxw_col_t(c);
            double number = 0;
            lxw_error error = LXW_NO_ERROR;
            // A leading apostrophe forces text even when the rest reads as a number: "'0123" is
            // written as the text 0123, not as 123. Both text branches cut the value to
            // kMaxCellText UTF-16 units.
            if (value.startsWith(u'\''))
                error = worksheet_write_string(
                    sheet, rr, cc, value.mid(1, kMaxCellText).toUtf8().constData(), nullptr);
            else if (ReadsAsNumber(value, &number))
                error = worksheet_write_number(sheet, rr, cc, number, nullptr);
            else
                error = worksheet_write_string(
                    sheet, rr, cc, value.left(kMaxCellText).toUtf8().constData(), nullptr);
            // The first write the library rejects stops the whole sheet.
            if (error != LXW_NO_ERROR)
                return false;
        }
    }
    return true;
}

bool WriteXlsxSheets(const QString& path, const QList<TSheetData>& sheets) {
    // Written beside the target and moved over it, so a failed write keeps the
    // old file.
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    // Opening the temporary file reserves a unique name next to the target. It is closed again so
    // that the library can create its own file under that name.
    if (!temp.open())
        return false;
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out as they are written
    lxw_workbook* workbook = workbook_new_opt(tempName.constData(), &options);
    if (workbook == nullptr)
        return false;
    bool written = true;
    for (const TSheetData& data : sheets) {
        lxw_worksheet* sheet =
            workbook_add_worksheet(workbook, SheetName(workbook, data.name).constData());
        // After the first failure, the && short-circuit skips WriteCells for the remaining sheets,
        // but the loop still runs. The workbook is still closed below, so its memory is released.
        written = written && sheet != nullptr && WriteCells(sheet, data);
    }
    const bool closed = workbook_close(workbook) == LXW_NO_ERROR;
    // If writing or closing failed, the temporary file is deleted by auto-removal when temp goes
    // out of scope, and the file at path is left untouched.
    if (!written || !closed)
        return false;
    if (std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    // The file now lives at path, so auto-removal is switched off and the destructor does not try
    // to delete it.
    temp.setAutoRemove(false);
    return true;
}

TSheetData SheetOf(const QString& name, const QList<QStringList>& cells) {
    // The row callback captures cells by reference. The result is therefore only usable while
    // cells lives, and both callers use it within the same call.
    return {name, cells.size(), [&cells](qsizetype r) { return cells.at(r); }};
}

} // namespace

bool WriteXlsxFile(const QString& path, const QString& sheetName, const QList<QStringList>& cells) {
    return WriteXlsxSheets(path, {SheetOf(sheetName, cells)});
}

TSpreadsheetWrite WriteWorkbook(const QString& path, const QList<TSheetData>& sheets) {
    TSpreadsheetWrite result;
    // The Saved outcome is reported only when the requested path itself was written.
    if (!path.isEmpty() && WriteXlsxSheets(path, sheets)) {
        result.outcome = TSpreadsheetWrite::Saved;
        result.path = path;
        return result;
    }
    // The fallback file is named with NewBookName and put in the system temp folder. It is used
    // both when no path was given and when saving to the path failed.
    const QString shown = QDir::temp().filePath(NewBookName() + QStringLiteral(".xlsx"));
    if (!WriteXlsxSheets(shown, sheets)) {
        // The error message names the path the caller asked for, or the temp file when the path
        // was empty. The outcome stays at its Failed default.
        result.error =
            FormatLangText(LangString(QStringLiteral("PhoneBook"), QStringLiteral("ErrWriteFile"),
                                      QStringLiteral("Cannot write the file %s.")),
                           {QDir::toNativeSeparators(path.isEmpty() ? shown : path)});
        return result;
    }
    result.outcome = TSpreadsheetWrite::Shown;
    result.path = shown;
    return result;
}

void ShowWorkbook(TSpreadsheetWrite& result) {
    // Only a Shown result is opened. If the desktop handler opens the file, nothing else is done.
    if (result.outcome != TSpreadsheetWrite::Shown ||
        QDesktopServices::openUrl(QUrl::fromLocalFile(result.path)))
        return;
    // The outcome stays Shown, so Ok() is still true. The error only tells the user where the file
    // was saved.
    result.error = FormatLangText(
        LangString(QStringLiteral("PhoneBook"), QStringLiteral("ErrShowWorkbook"),
                   QStringLiteral("The workbook was saved as %s; no application opened "
                                  "it.")),
        {QDir::toNativeSeparators(result.path)});
}

TSpreadsheetWrite WriteSpreadsheet(const QString& path, const QString& sheetName,
                                   const QList<QStringList>& cells) {
    TSpreadsheetWrite result = WriteWorkbook(path, {SheetOf(sheetName, cells)});
    ShowWorkbook(result);
    return result;
}

// The first field of each row that is not empty gets an apostrophe prepended. WriteCells then
// keeps it as text, so a value like "0123" keeps its leading zero.
QList<QStringList> BookRowsToCells(const QStringList& rows, int n) {
    QList<QStringList> cells;
    cells.reserve(rows.size());
    for (const QString& row : rows) {
        QStringList fields = SplitRowFields(FitColumns(row, n));
        if (!fields.isEmpty() && !fields.first().isEmpty())
            fields.first().prepend(u'\'');
        cells.append(fields);
    }
    return cells;
}
