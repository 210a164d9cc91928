/*
 * Writes the statistics tables to disk. Text and CSV go through WriteDelimited: the header, then
 * each row the table's row function yields, then the totals line, each ending in CR LF, with a
 * commit only when every write succeeded. A spreadsheet becomes a list of sheets handed to
 * WriteWorkbook: an optional all-text "Campaign" summary, the table's own sheet with its header as
 * first row, and an optional "Totals". StartStatisticsExport runs the write on a worker and posts
 * the result back to the application object's thread, where ShowWorkbook gets the outcome before
 * done runs.
 */
#include "statistics/statisticsexport.h"

#include "core/handback.h"
#include "core/langtext.h"
#include "core/phonetext.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include <QCoreApplication>
#include <QDir>

namespace {

// The columns of the campaign list (sheet "Statistics": Taskname, Body,
// SentDate, From, Sent, Delivered, cost, Status) and of a campaign's numbers
// (sheet "Sms": Phone, SentDate, DoneDate, Status, Speed).
const QList<TCellKind> kListKinds{TCellKind::Text,  TCellKind::Text,   TCellKind::DateTime,
                                  TCellKind::Text,  TCellKind::Number, TCellKind::Number,
                                  TCellKind::Money, TCellKind::Text};
const QList<TCellKind> kDetailsKinds{TCellKind::Text, TCellKind::DateTime, TCellKind::DateTime,
                                     TCellKind::Text, TCellKind::Number};
// The values of the sheet "Totals" (CampaignTotalsSheet), by row: campaigns,
// sent, delivered, parts, cost, period, sender.
const QList<TCellKind> kTotalsKinds{TCellKind::Number, TCellKind::Number, TCellKind::Number,
                                    TCellKind::Number, TCellKind::Money,  TCellKind::Text,
                                    TCellKind::Text};

QString WriteError(const QString& path) {
    return FormatLangText(LangText("PhoneBook", "ErrWriteFile", "Cannot write the file %s."),
                          {QDir::toNativeSeparators(path)});
}

// The loop stops at the first failed line, and commit is reached only when every line went out
// whole, so a partly written file is never committed.
bool WriteDelimited(const QString& path, const TStatisticsTable& table, QChar separator) {
    TSafeSaveFile file(path, TFileAccess::AsUmask);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto line = [&](const QStringList& cells) {
        QByteArray bytes = ExportLine(cells, separator).toUtf8();
        bytes.append("\r\n");
        // A write that returns -1 or fewer bytes than the line holds counts as a failure.
        return file.write(bytes) == bytes.size();
    };
    bool written = line(table.header);
    for (qsizetype r = 0; written && r < table.rows; ++r)
        written = line(table.row(r));
    // The details table has no totalsRow, so its file ends with the last number's row.
    if (written && !table.totalsRow.isEmpty())
        written = line(table.totalsRow);
    return written && file.commit();
}

} // namespace

TStatisticsExport WriteStatisticsExport(TListKind kind, const QString& path,
                                        const TStatisticsTable& table) {
    TStatisticsExport result;
    if (kind != TListKind::Spreadsheet) {
        // Any kind other than Spreadsheet and Csv, that is text, is separated by TAB.
        result.ok = WriteDelimited(path, table, kind == TListKind::Csv ? u';' : u'\t');
        if (!result.ok)
            result.error = WriteError(path);
        return result;
    }
    QList<TSheetData> sheets;
    // The summary's values are of every kind: all text.
    if (!table.summary.isEmpty())
        sheets.append({QStringLiteral("Campaign"),
                       table.summary.size(),
                       [&table](qsizetype r) { return table.summary.at(r); },
                       {},
                       0,
                       {}});
    // The row count is one more than the data rows because row 0 is the header and row r reads
    // data row r - 1; the sheet named "Sms" gets the details column kinds, and any other name gets
    // the campaign list's.
    sheets.append({table.sheet,
                   table.rows + 1,
                   [&table](qsizetype r) { return r == 0 ? table.header : table.row(r - 1); },
                   table.sheet == QLatin1String("Sms") ? kDetailsKinds : kListKinds,
                   1,
                   {}});
    if (!table.totals.isEmpty())
        sheets.append({QStringLiteral("Totals"),
                       table.totals.size(),
                       [&table](qsizetype r) { return table.totals.at(r); },
                       {},
                       0,
                       kTotalsKinds});
    result.sheets = WriteWorkbook(path, sheets);
    result.ok = result.sheets.Ok();
    // On success with no workbook error, the message is the text about cut cells; otherwise the
    // workbook's own error is passed on.
    result.error = result.ok && result.sheets.error.isEmpty() ? CutCellsText(result.sheets.cutCells)
                                                              : result.sheets.error;
    return result;
}

void StartStatisticsExport(QObject* context, TListKind kind, const QString& path,
                           TStatisticsTable table, std::function<void(TStatisticsExport)> done) {
    QPointer<QObject> owner(context);
    // The table is moved into the job, so its lists reach the worker without copying the rows.
    StartLongJob([owner, kind, path, table = std::move(table), done = std::move(done)]() mutable {
        TStatisticsExport result = WriteStatisticsExport(kind, path, table);
        // The lists the table shares are let go here, not on the UI thread.
        table = {};
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, result = std::move(result), done = std::move(done)]() mutable {
                // When the context object is gone, the result is dropped and done is never called.
                if (!owner)
                    return;
                ShowWorkbook(result.sheets);
                // A workbook that was shown passes its sheets.error on only when no message was
                // set before.
                if (result.sheets.outcome == TSpreadsheetWrite::Shown && result.error.isEmpty())
                    result.error = result.sheets.error;
                done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}
