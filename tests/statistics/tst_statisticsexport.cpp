// Statistics files read back by other programs' readers: Python's csv module
// for text and CSV, the project's own reader for xlsx.
#include "spreadsheetreader.h"
#include "statisticsexport.h"
#include "testhome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every sheet's rows as texts (columns from 1, gaps empty).
struct TSheets : TSheetSink {
    QList<QList<QStringList>> sheets{{}};
    void Row(qint64, const std::vector<TSheetCell>& cells) override {
        QStringList row;
        for (const TSheetCell& cell : cells) {
            while (row.size() < cell.col - 1)
                row.append(QString());
            row.append(cell.text);
        }
        sheets.last().append(row);
    }
    void EndSheet() override { sheets.append(QList<QStringList>()); }
};

const QList<QStringList> kRows{
    {"Night batch", "Plain text", "2026-03-01 10:00:00", "Shop", "6", "5", "0.12 USD", "Posted"},
    {"Tricky", "a;b \"quoted\"\r\nsecond line;*;end", "2026-03-02 11:00:00", "Sh;op", "1", "0",
     "0.02 USD", "Posted"},
    {"=1+1", "'apostrophe", "2026-03-03 12:00:00", "Info", "380671234567", "", "", "Spam"}};

TStatisticsTable Table(bool withSummary) {
    TStatisticsTable table;
    table.sheet = withSummary ? "Sms" : "Statistics";
    if (withSummary)
        table.summary = {{"Task name:", "Tricky"}, {"SMS text:", "x;*;y\nz"}};
    table.header = {"Recipients", "Text",      "Date", "Sender ID",
                    "Sent",       "Delivered", "Cost", "Status"};
    table.rows = kRows.size();
    table.row = [](qsizetype r) { return kRows.at(r); };
    if (!withSummary) {
        table.totalsRow = {"Total 3", "parts 8", "All time", "", "7", "5", "0.14 $", ""};
        table.totals = {{"Campaigns", "3"}, {"Cost", "0.14 $"}};
    }
    return table;
}

QList<QStringList> ReadWithPython(const QString& path, const QString& delimiter) {
    QProcess python;
    python.start("python3", {"-c",
                             "import csv, json, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                             "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n",
                             path, delimiter});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

} // namespace

class TstStatisticsExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable("python3").isEmpty())
            QSKIP("python3 is needed to read the files back");
    }

    void delimited_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("CSV") << int(TListKind::Csv) << ";";
        QTest::newRow("text") << int(TListKind::Text) << "\t";
    }
    // Every row reads back whole, whatever its cells hold; the totals last.
    void delimited() {
        QFETCH(int, kind);
        QFETCH(QString, delimiter);
        const QString path = m_dir.filePath(QString("list%1.txt").arg(kind));
        const TStatisticsExport result = WriteStatisticsExport(TListKind(kind), path, Table(false));
        QVERIFY2(result.ok, qPrintable(result.error));
        QList<QStringList> expected{Table(false).header};
        expected.append(kRows);
        expected.append(Table(false).totalsRow);
        QCOMPARE(ReadWithPython(path, delimiter), expected);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("Recipients"));   // no byte-order mark
        QVERIFY(bytes.contains("Posted\r\n=1+1")); // CR LF between rows
    }

    // Cells go in as cells: the summary on "Campaign", the table on its own
    // sheet, the totals on theirs, every value as text (a phone in full, a
    // formula never run).
    void workbook() {
        QSignalSpy done(this, &TstStatisticsExport::finished);
        const auto write = [this](const QString& path, bool details) {
            StartStatisticsExport(this, TListKind::Spreadsheet, path, Table(details),
                                  [this](TStatisticsExport result) {
                                      QVERIFY2(result.ok, qPrintable(result.error));
                                      Q_EMIT finished();
                                  });
        };
        const QString list = m_dir.filePath("list.xlsx");
        write(list, false);
        QVERIFY(done.wait(20000));
        TSheets listSheets;
        QVERIFY(ReadSpreadsheet(list, listSheets).Ok());
        QCOMPARE(listSheets.sheets.size(), 3); // the list, its totals and the empty tail
        QCOMPARE(listSheets.sheets.at(1), Table(false).totals);

        const QString path = m_dir.filePath("details.xlsx");
        write(path, true);
        QVERIFY(done.wait(20000));
        TSheets sheets;
        QVERIFY(ReadSpreadsheet(path, sheets).Ok());
        QCOMPARE(sheets.sheets.size(), 3); // two sheets and the empty tail
        QCOMPARE(sheets.sheets.at(0),
                 (QList<QStringList>{{"Task name:", "Tricky"}, {"SMS text:", "x;*;y\nz"}}));
        QList<QStringList> expected{Table(true).header};
        for (QStringList row : kRows) {
            for (QString& cell : row)
                cell = cell.trimmed();
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
            expected.append(row);
        }
        QCOMPARE(sheets.sheets.at(1), expected);
    }

    void unwritable() {
        const TStatisticsExport result = WriteStatisticsExport(
            TListKind::Csv, m_dir.filePath("no/such/folder/x.csv"), Table(false));
        QVERIFY(!result.ok);
        QVERIFY(result.error.contains("x.csv"));
    }

Q_SIGNALS:
    void finished();
};

QTEST_GUILESS_MAIN(TstStatisticsExport)
#include "tst_statisticsexport.moc"
