#pragma once

#include "fileformats/csvtext.h"
#include "fileformats/phonelistio.h"
#include "fileformats/spreadsheetwriter.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

// Saving what the statistics view shows: the campaign list, or one campaign's
// summary and numbers, as text (TAB), CSV (";") or an xlsx workbook.

// One table to save. The row function reads lists the view handed over as
// copies (shared, not duplicated), so the worker never touches the view.
struct TStatisticsTable {
    QString sheet;              // "Statistics" or "Sms"
    QList<QStringList> summary; // header and data of each summary row (details only)
    QStringList header;
    qsizetype rows = 0;
    std::function<QStringList(qsizetype row)> row;
    // What the rows add up to (the campaign list): the last line of a text or
    // CSV file, a sheet "Totals" of captions and values after the table's.
    QStringList totalsRow;
    QList<QStringList> totals;
};

struct TStatisticsExport {
    bool ok = false;
    // Shown to the user when not ok (or nothing opened it), or when ok what an
    // xlsx had to cut.
    QString error;
    TSpreadsheetWrite sheets; // spreadsheets: where it went
};

// Writes the file. Text and CSV are UTF-8 with CR LF line ends, replaced
// atomically, cells quoted as RFC 4180 wants and kept from running as
// formulas; spreadsheets type each column (dates, counts, money, text) and
// put the summary (if any), as text, on a sheet "Campaign" before the
// table's sheet, the totals (if any) on a sheet "Totals" after it. Any thread.
TStatisticsExport WriteStatisticsExport(TListKind kind, const QString& path,
                                        const TStatisticsTable& table);

// Runs WriteStatisticsExport on a pool thread; done runs on the UI thread while
// context lives (a spreadsheet that could only go to a temporary file is
// opened there first).
void StartStatisticsExport(QObject* context, TListKind kind, const QString& path,
                           TStatisticsTable table, std::function<void(TStatisticsExport)> done);
