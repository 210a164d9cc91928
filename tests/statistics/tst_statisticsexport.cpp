// Statistics files read back by other programs' readers: Python's csv module
// for text and CSV, openpyxl and the ods content for workbooks.
#include "sheetdump.h"
#include "statistics/statisticsexport.h"
#include "testhome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QList<QStringList> kRows{
    {"Night batch", "Plain text", "2026-03-01 10:00:00", "Shop", "6", "5", "0.12 USD", "Posted"},
    {"Tricky", "a;b \"quoted\"\r\nsecond line;*;end", "2026-03-02 11:00:00", "Sh;op", "1", "0",
     "0.02 USD", "Posted"},
    {"=1+1", "'apostrophe", "2026-03-03 12:00:00", "Info", "380671234567", "", "", "Spam"}};

const QList<QStringList> kNumbers{
    {"+380671234567", "2026-03-01 10:00:00", "2026-03-01 10:00:09", "Delivered", "9"},
    {"@cmd", "2026-03-01 10:00:00", "0000-00-00 00:00:00", "Sent", "-"}};

// The campaign list, or with details one campaign's summary and numbers.
TStatisticsTable Table(bool details) {
    TStatisticsTable table;
    table.sheet = details ? "Sms" : "Statistics";
    if (details) {
        table.summary = {{"Task name:", "Tricky"}, {"SMS text:", "x;*;y\nz"}};
        table.header = {"Phone", "Sent", "Delivered", "Status", "Speed"};
    } else {
        table.header = {"Recipients", "Text",      "Date", "Sender ID",
                        "Sent",       "Delivered", "Cost", "Status"};
        table.totalsRow = {"Total 3", "parts 8", "All time", "", "7", "5", "0.14 $", ""};
        table.totals = {{"Campaigns", "3"}, {"Sent", "7"},      {"Delivered", "5"},
                        {"Parts", "8"},     {"Cost", "0.14 $"}, {"Period:", "All time"}};
    }
    const QList<QStringList>& rows = details ? kNumbers : kRows;
    table.rows = rows.size();
    table.row = [&rows](qsizetype r) { return rows.at(r); };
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
        // A spreadsheet program would run it: it keeps an apostrophe.
        expected[3][0] = "'=1+1";
        QCOMPARE(ReadWithPython(path, delimiter), expected);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("Recipients"));    // no byte-order mark
        QVERIFY(bytes.contains("Posted\r\n'=1+1")); // CR LF between rows
    }

    void workbook_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << "list.xlsx";
        QTest::newRow("ods") << "list.ods";
    }
    // Cells go in as cells, typed by column: a phone-like count is a number,
    // a formula-like name text, never run; money a number in its currency.
    void workbook() {
        QFETCH(QString, name);
        const QStringList cells = Written(name, Table(false));
        QCOMPARE(cells.mid(0, 9),
                 (QStringList{"sheet Statistics", "A1 s Recipients bold", "B1 s Text bold",
                              "C1 s Date bold", "D1 s Sender ID bold", "E1 s Sent bold",
                              "F1 s Delivered bold", "G1 s Cost bold", "H1 s Status bold"}));
        QCOMPARE(cells.mid(9, 8),
                 (QStringList{"A2 s Night batch", "B2 s Plain text", "C2 d 2026-03-01 10:00:00",
                              "D2 s Shop", "E2 n 6", "F2 n 5", "G2 n 0.12", "H2 s Posted"}));
        QCOMPARE(cells.value(18), "B3 s a;b \"quoted\"\\nsecond line;*;end");
        QCOMPARE(cells.mid(25, 5),
                 (QStringList{"A4 s =1+1", "B4 s 'apostrophe", "C4 d 2026-03-03 12:00:00",
                              "D4 s Info", "E4 n 380671234567"}));
        QVERIFY(cells.contains("formats G2 0.00 \"USD\""));
        // What the list adds up to, on a sheet of its own: counts and money
        // as numbers, like the list's.
        const qsizetype totals = cells.indexOf("sheet Totals");
        QVERIFY(totals > 0);
        QCOMPARE(cells.mid(totals + 1, 12),
                 (QStringList{"A1 s Campaigns", "B1 n 3", "A2 s Sent", "B2 n 7", "A3 s Delivered",
                              "B3 n 5", "A4 s Parts", "B4 n 8", "A5 s Cost", "B5 n 0.14",
                              "A6 s Period:", "B6 s All time"}));
    }

    // The summary on "Campaign" as text, the numbers on "Sms": an unset time
    // and a missing speed stay as shown.
    void detailsWorkbook() {
        const QStringList cells = Written("details.xlsx", Table(true));
        QCOMPARE(cells.mid(0, 6), (QStringList{"sheet Campaign", "A1 s Task name:", "B1 s Tricky",
                                               "A2 s SMS text:", "B2 s x;*;y\\nz", "sheet Sms"}));
        QCOMPARE(cells.mid(11, 10),
                 (QStringList{"A2 s +380671234567", "B2 d 2026-03-01 10:00:00",
                              "C2 d 2026-03-01 10:00:09", "D2 s Delivered", "E2 n 9", "A3 s @cmd",
                              "B3 d 2026-03-01 10:00:00", "C3 s 0000-00-00 00:00:00", "D3 s Sent",
                              "E3 s -"}));
    }

    void unwritable() {
        const TStatisticsExport result = WriteStatisticsExport(
            TListKind::Csv, m_dir.filePath("no/such/folder/x.csv"), Table(false));
        QVERIFY(!result.ok);
        QVERIFY(result.error.contains("x.csv"));
    }

Q_SIGNALS:
    void finished();

private:
    // Written by the worker, as the view starts it; read back by Python.
    QStringList Written(const QString& name, const TStatisticsTable& table) {
        const QString path = m_dir.filePath(name);
        QSignalSpy done(this, &TstStatisticsExport::finished);
        StartStatisticsExport(this, TListKind::Spreadsheet, path, table,
                              [this](TStatisticsExport result) {
                                  QVERIFY2(result.ok, qPrintable(result.error));
                                  Q_EMIT finished();
                              });
        return done.wait(20000) ? DumpWorkbook(path) : QStringList();
    }
};

QTEST_GUILESS_MAIN(TstStatisticsExport)
#include "tst_statisticsexport.moc"
