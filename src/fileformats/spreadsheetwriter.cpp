/*
 * Writes workbooks through the spreadsheets plugin's function table, looked up on each call, and
 * decides where the file lands. WriteWorkbook tries the requested path, else a time-named file in
 * the temporary directory, and reports Saved, Shown or Failed. ShowWorkbook must follow it to open
 * a Shown file. BookRowsToCells marks fields with an apostrophe that SheetOf strips again while
 * the sheet is written.
 */
#include "fileformats/spreadsheetwriter.h"

#include "core/phonetext.h"
#include "core/plugins.h"
#include "core/veluralng.h"
#include "fileformats/spreadsheetmodule.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace {

// Case-insensitive, so "Book.ODS" is written as .ods; any other suffix, or none, means xlsx.
bool IsOdsPath(const QString& path) {
    return path.endsWith(QLatin1String(".ods"), Qt::CaseInsensitive);
}

// Cells given as text, the old marker of text dropped.
TSheetData SheetOf(const QString& name, const QList<QStringList>& cells) {
    // The row callback captures cells by reference and copies a row only when asked, so cells must
    // outlive every call of row. kinds, headerRows and valueKinds stay empty, which leaves every
    // column text.
    return {name,
            cells.size(),
            [&cells](qsizetype r) {
                QStringList row = cells.at(r);
                for (QString& value : row)
                    if (value.startsWith(u'\''))
                        value.remove(0, 1);
                return row;
            },
            {},
            0,
            {}};
}

} // namespace

QString CutCellsText(qsizetype cutCells) {
    // Zero or a negative count gives an empty string, so nothing is shown when no cell was cut.
    if (cutCells <= 0)
        return {};
    return LangCount(QStringLiteral("PhoneBook"), QStringLiteral("CutCells"), cutCells,
                     QStringLiteral("%d cell was longer than 32,767 characters, the most an xlsx "
                                    "cell holds, and was cut. An .ods file keeps it whole."),
                     QStringLiteral("%d cells were longer than 32,767 characters, the most an "
                                    "xlsx cell holds, and were cut. An .ods file keeps them "
                                    "whole."));
}

bool WriteXlsxFile(const QString& path, const QString& sheetName, const QList<QStringList>& cells) {
    const auto* module = LoadPluginTable<TSpreadsheetsPlugin>();
    qsizetype cut = 0;
    // Always xlsx, whatever the path's suffix. The cut count is thrown away, and a plugin that
    // cannot be loaded gives false.
    return module && module->writeSheets(path, false, {SheetOf(sheetName, cells)}, &cut);
}

TSpreadsheetWrite WriteWorkbook(const QString& path, const QList<TSheetData>& sheets) {
    TSpreadsheetWrite result;
    QString missing;
    const auto* module = LoadPluginTable<TSpreadsheetsPlugin>(&missing);
    if (module == nullptr) {
        result.error = SpreadsheetsMissingText(missing);
        return result;
    }
    const auto WriteSheets = [module](const QString& file, const QList<TSheetData>& data,
                                      qsizetype* cut) {
        return module->writeSheets(file, IsOdsPath(file), data, cut);
    };
    // An empty path skips this attempt and goes straight to the temporary file.
    if (!path.isEmpty() && WriteSheets(path, sheets, &result.cutCells)) {
        result.outcome = TSpreadsheetWrite::Saved;
        result.path = path;
        return result;
    }
    // Named by the time, as a new book is, so two exports never meet.
    const QString shown = QDir::temp().filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd_HH-mm-ss-zzz")) +
        (IsOdsPath(path) ? QStringLiteral(".ods") : QStringLiteral(".xlsx")));
    // The fallback keeps the requested format: an "out.ods" that cannot be saved becomes a
    // temporary .ods, and an empty path a temporary .xlsx.
    if (!WriteSheets(shown, sheets, &result.cutCells)) {
        // The message names the path the user asked for when there was one, not the temporary
        // file.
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
    if (result.outcome != TSpreadsheetWrite::Shown ||
        QDesktopServices::openUrl(QUrl::fromLocalFile(result.path)))
        return;
    // The outcome stays Shown, so Ok() is still true; only the message says that the file was not
    // opened.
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

QList<QStringList> BookRowsToCells(const QStringList& rows, int n) {
    QList<QStringList> cells;
    cells.reserve(rows.size());
    // Each non-empty field gets one apostrophe and SheetOf takes exactly one off, so "'5" becomes
    // "''5" here and "'5" again in the sheet. Empty cells stay empty.
    for (const QString& row : rows) {
        QStringList fields = SplitRowFields(FitColumns(row, n));
        // Marked as text, so a field beginning with "'" keeps its apostrophe.
        for (QString& field : fields)
            if (!field.isEmpty())
                field.prepend(u'\'');
        cells.append(fields);
    }
    return cells;
}
