#include "fileformats/spreadsheetreader.h"
#include "fileformats/spreadsheetwriter.h"

#include "sheetdump.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QString Fixture(const QString& name) {
    return QStringLiteral(VELURA_FIXTURES "/") + name;
}

// The same book from every producer: sheet "Book" with a blank row and a
// used range of three columns, sheet "More" whose cells start at B3.
const QStringList kRows{
    "Phone;Name;City",
    "380671234567;Ann;Kyiv",
    "+442032397742;Smith; John;",
    ";;",
    "17077098405;Олена;Львів",
    ";;;",
    ";;;",
    ";12345678;x;",
    ";;;",
    ";;2.5;87654321",
};
const QStringList kPhones{"380671234567", "+442032397742", "17077098405", "12345678", "87654321"};

} // namespace

class TstSpreadsheets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void producers_data() {
        QTest::addColumn<QString>("file");
        for (const char* name :
             {"book-openpyxl.xlsx", "book-libreoffice.xlsx", "book-libreoffice.ods",
              "book-handmade.ods", "book-libreoffice.xls", "book-xlwt.xls"})
            QTest::newRow(name) << QString(name);
    }
    void producers() {
        QFETCH(QString, file);
        TReadResult result;
        QCOMPARE(ReadRowsFromSpreadsheet(Fixture(file), &result), kRows);
        QVERIFY2(result.Ok(), qPrintable(result.error));
        QCOMPARE(ReadPhonesFromSpreadsheet(Fixture(file), &result), kPhones);
    }

    void failures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated zip") << "truncated.xlsx"
                                       << "is damaged";
        QTest::newRow("text named xlsx") << "text-named.xlsx"
                                         << "is not a spreadsheet";
        QTest::newRow("empty") << "empty.xls"
                               << "is empty";
        QTest::newRow("missing") << "missing.xlsx"
                                 << "Cannot read";
        QTest::newRow("fixtures folder") << ""
                                         << "is not a regular file";
        // Hostile workbooks of a few KB: the limits hold while the cells
        // stream in, not after a row or the book was built.
        const char* tooLarge = "is too large";
        for (const char* size : {"1m", "64k", "30000"}) {
            QTest::addRow("shared string of %s in 16384 cells", size)
                << QString("hostile-shared-string-%1.xlsx").arg(size) << tooLarge;
            QTest::addRow("cell of %s over 16384 columns", size)
                << QString("hostile-repeated-cell-%1.ods").arg(size) << tooLarge;
        }
        QTest::newRow("rows of 900000 characters to the sheet's end")
            << "hostile-repeated-long-rows.ods" << tooLarge;
        QTest::newRow("a digit in every cell of a sheet")
            << "hostile-repeated-digit.ods" << tooLarge;
        QTest::newRow("a million empty rows in each of 25 sheets")
            << "hostile-empty-rows-sheets.ods" << tooLarge;
        QTest::newRow("zip bomb of empty rows") << "hostile-empty-rows-bomb.xlsx" << tooLarge;
        QTest::newRow("zip bomb with a false size")
            << "hostile-empty-rows-bomb-false-size.xlsx" << tooLarge;
        QTest::newRow("start tag of 12 MiB") << "hostile-long-tag.xlsx" << tooLarge;
        // Damage that must not pass for a smaller book.
        const char* damaged = "is damaged";
        for (const char* index : {"letters", "20-digits", "past-end"})
            QTest::addRow("shared string index: %s", index)
                << QString("hostile-shared-index-%1.xlsx").arg(index) << damaged;
        QTest::newRow("workbook relations not XML") << "hostile-broken-relations.xlsx" << damaged;
        QTest::newRow("sheet without relation") << "hostile-sheet-without-relation.xlsx" << damaged;
        QTest::newRow("document type with an entity") << "hostile-doctype.xlsx" << damaged;
    }
    void failures() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        TReadResult result;
        QVERIFY(ReadRowsFromSpreadsheet(Fixture(file), &result).isEmpty());
        QCOMPARE(int(result.status), int(TReadStatus::Failed));
        QVERIFY2(result.error.contains(message), qPrintable(result.error));
        QVERIFY(result.error.contains(QDir::toNativeSeparators(Fixture(file))));
        TReadResult phones;
        QVERIFY(ReadPhonesFromSpreadsheet(Fixture(file), &phones).isEmpty());
        QCOMPARE(phones.error, result.error);
    }

    // A FIFO would block the open for ever, a device fill memory: neither is read.
    void onlyRegularFiles() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("fifo.xlsx");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString zero = dir.filePath("zero.ods");
        QVERIFY(QFile::link("/dev/zero", zero));
        for (const QString& path : {fifo, zero}) {
            TReadResult result;
            QVERIFY(ReadRowsFromSpreadsheet(path, &result).isEmpty());
            QVERIFY2(result.error.contains("is not a regular file"), qPrintable(result.error));
            QVERIFY(ReadPhonesFromSpreadsheet(path, &result).isEmpty());
        }
    }

    // A workbook listing its one sheet a thousand or 100000 times, under two
    // ids: the sheet is read once.
    void sheetListedOften_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("1000 times") << "hostile-sheet-listed-1000.xlsx";
        QTest::newRow("100000 times") << "hostile-sheet-listed-100000.xlsx";
    }
    void sheetListedOften() {
        QFETCH(QString, file);
        TReadResult result;
        QCOMPARE(ReadRowsFromSpreadsheet(Fixture(file), &result),
                 (QStringList{"380671234567;Ann", "442032397742;"}));
        QVERIFY2(result.Ok(), qPrintable(result.error));
        QCOMPARE(ReadPhonesFromSpreadsheet(Fixture(file)),
                 (QStringList{"380671234567", "442032397742"}));
    }

    // A damaged .xls that makes the library read past its buffers: the read
    // ends as a damaged file (the sanitizer build catches the overread) and the
    // program goes on; the workbook reader must never take the process down.
    void libraryFaultStaysOutside() {
        TReadResult result;
        const QStringList rows = ReadRowsFromSpreadsheet(Fixture("overread.xls"), &result);
        QVERIFY2(rows.isEmpty() == !result.Ok(), qPrintable(result.error));
        QVERIFY(result.status != TReadStatus::Cancelled);
        // Still reads the next workbook.
        QCOMPARE(ReadPhonesFromSpreadsheet(Fixture("book-xlwt.xls"), &result), kPhones);
    }

    // An .xls of a few KB whose sheets declare the largest size: the library
    // would keep gigabytes of cells for them.
    void xlsDeclaredSizes() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("no address-space limit under AddressSanitizer");
#endif
        TReadResult result;
        QVERIFY(
            ReadPhonesFromSpreadsheet(Fixture("hostile-sheet-dimensions.xls"), &result).isEmpty());
        QVERIFY2(result.error.contains("is too large"), qPrintable(result.error));
    }

    // A workbook saved with a password: an OLE file with an encrypted package.
    void encrypted() {
        QTemporaryDir dir;
        const QString path = dir.filePath("secret.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(1016, '\0'));
        const QString stream = "EncryptedPackage";
        file.write(reinterpret_cast<const char*>(stream.utf16()), stream.size() * 2);
        file.close();
        TReadResult result;
        QVERIFY(ReadPhonesFromSpreadsheet(path, &result).isEmpty());
        QVERIFY2(result.error.contains("protected with a password"), qPrintable(result.error));
    }

    void cancelStopsTheRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xlsx");
        QList<QStringList> cells(20000, QStringList{"'380671234567", "Ann"});
        QVERIFY(WriteXlsxFile(path, "Big", cells));
        int calls = 0;
        TReadResult result;
        ReadRowsFromSpreadsheet(path, &result, [&calls](int percent) {
            Q_ASSERT(percent >= 0 && percent <= 100);
            return ++calls < 2;
        });
        QCOMPARE(int(result.status), int(TReadStatus::Cancelled));
        QCOMPARE(calls, 2);
    }

    void writerRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xlsx");
        const QList<QStringList> cells =
            BookRowsToCells({"380671234567;Олена;2.5;=1+1", "+442032397742;1e5;'x", ""}, 4);
        const TSpreadsheetWrite write = WriteSpreadsheet(path, "PhoneBook", cells);
        QCOMPARE(int(write.outcome), int(TSpreadsheetWrite::Saved));
        QCOMPARE(write.path, path);
        QCOMPARE(ReadRowsFromSpreadsheet(path),
                 (QStringList{"380671234567;Олена;2.5;=1+1", "+442032397742;1e5;'x;"}));
        // A book's fields are text, whatever they look like: the phone in
        // full, no number made of a name, no formula run.
        QCOMPARE(DumpWorkbook(path).mid(0, 8),
                 (QStringList{"sheet PhoneBook", "A1 s 380671234567", "B1 s Олена", "C1 s 2.5",
                              "D1 s =1+1", "A2 s +442032397742", "B2 s 1e5", "C2 s 'x"}));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files) == QStringList{"out.xlsx"});
    }

    // Each column's type, read back by openpyxl (xlsx) and from the
    // content.xml (ods): text stays text whatever it looks like, counts and
    // money are numbers, times are dates; a typed column's unreadable value
    // is text.
    void typedCells_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << "typed.xlsx";
        QTest::newRow("ods") << "typed.ods";
    }
    void typedCells() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QList<QStringList> rows{
            {"Phone", "When", "Count", "Price", "Name", "Formula"},
            {"+380671234567", "2024-05-01 10:00:00", "12", "0.35 $", "1e5", "=1+1"},
            {"380671234567", "2024-05-02", "-3,5", "12.50 UAH", "@SUM(A1)", "-x"},
            {"17077098405", "not a date", "-", "", "Ann  \"Bee\"", "+1"}};
        const TSheetData sheet{"Stats",
                               rows.size(),
                               [&rows](qsizetype r) { return rows.at(r); },
                               {TCellKind::Text, TCellKind::DateTime, TCellKind::Number,
                                TCellKind::Money, TCellKind::Text, TCellKind::Text},
                               1,
                               {}};
        const TSpreadsheetWrite write = WriteWorkbook(path, {sheet});
        QCOMPARE(int(write.outcome), int(TSpreadsheetWrite::Saved));
        const QStringList cells = DumpWorkbook(path);
        QCOMPARE(cells.mid(0, 21),
                 (QStringList{"sheet Stats",       "A1 s Phone bold",    "B1 s When bold",
                              "C1 s Count bold",   "D1 s Price bold",    "E1 s Name bold",
                              "F1 s Formula bold", "A2 s +380671234567", "B2 d 2024-05-01 10:00:00",
                              "C2 n 12",           "D2 n 0.35",          "E2 s 1e5",
                              "F2 s =1+1",         "A3 s 380671234567",  "B3 d 2024-05-02 00:00:00",
                              "C3 n -3.5",         "D3 n 12.5",          "E3 s @SUM(A1)",
                              "F3 s -x",           "A4 s 17077098405",   "B4 s not a date"}));
        QCOMPARE(cells.mid(21, 4), (QStringList{"C4 s -", "E4 s Ann  \"Bee\"", "F4 s +1",
                                                "formats B2 yyyy-mm-dd hh:mm:ss"}));
        QCOMPARE(cells.mid(25), (QStringList{"formats B3 yyyy-mm-dd", "formats D2 0.00 \"$\"",
                                             "formats D3 0.00 \"UAH\"",
                                             // Phone and date columns fit their longest value.
                                             "widths 15 21 7 11 12 9"}));
        // Our own reader takes an ods back: dates as their text, numbers as
        // their value (xlsx dates are serial numbers to it).
        if (name.endsWith(".ods"))
            QCOMPARE(ReadRowsFromSpreadsheet(path).value(1),
                     QString("+380671234567;2024-05-01 10:00:00;12;0.35;1e5;=1+1"));
    }

    // An xlsx cell holds at most 32,767 characters: longer text is cut there
    // and counted, an ods keeps it whole. A sum of amounts in two currencies
    // is no money value; a sheet of captions and values types each row's value.
    void limitsAndValueKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kept");
        QTest::newRow("xlsx") << "long.xlsx" << 32767;
        QTest::newRow("ods") << "long.ods" << 40000;
    }
    void limitsAndValueKinds() {
        QFETCH(QString, name);
        QFETCH(int, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QList<QStringList> rows{{"Text", QString(40000, u'x')},
                                      {"Campaigns", "13"},
                                      {"Cost", "7.4705 $"},
                                      {"Costs", "2.00 EUR + 1.87 $"}};
        const TSheetData sheet{
            "Totals",
            rows.size(),
            [&rows](qsizetype r) { return rows.at(r); },
            {},
            0,
            {TCellKind::Text, TCellKind::Number, TCellKind::Money, TCellKind::Money}};
        const TSpreadsheetWrite write = WriteWorkbook(path, {sheet});
        QCOMPARE(int(write.outcome), int(TSpreadsheetWrite::Saved));
        QCOMPARE(write.cutCells, kept < 40000 ? 1 : 0);
        QCOMPARE(CutCellsText(write.cutCells).isEmpty(), kept == 40000);
        const QStringList cells = DumpWorkbook(path);
        QCOMPARE(cells.value(2), "B1 s " + QString(kept, u'x'));
        QCOMPARE(cells.mid(3, 6),
                 (QStringList{"A2 s Campaigns", "B2 n 13", "A3 s Cost", "B3 n 7.4705", "A4 s Costs",
                              "B4 s 2.00 EUR + 1.87 $"}));
    }

    void zippedFromMemory() {
        QFile file(Fixture("book-openpyxl.xlsx"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        struct TCount : TSheetSink {
            int rows = 0;
            int sheets = 0;
            void Row(qint64, const std::vector<TSheetCell>&) override { ++rows; }
            void EndSheet() override { ++sheets; }
        } sink;
        QVERIFY(ReadZippedSpreadsheet(bytes, "memory", sink).Ok());
        QCOMPARE(sink.rows, 6);
        QCOMPARE(sink.sheets, 2);
    }

    // The XML readers on parts straight from memory, as the fuzz targets use
    // them.
    void xmlParts() {
        struct TCells : TSheetSink {
            QStringList cells;
            void Row(qint64 row, const std::vector<TSheetCell>& rowCells) override {
                for (const TSheetCell& cell : rowCells)
                    cells << QString("%1/%2:%3").arg(row).arg(cell.col).arg(cell.text);
            }
        } sink;
        const QByteArray shared = "<sst><si><t> 380671234567 </t></si><si><r><t>A</t></r>"
                                  "<r><t>nn</t></r></si></sst>";
        QVERIFY(ReadXlsxSheetXml(shared,
                                 "<worksheet><sheetData><row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v>"
                                 "</c><c t=\"s\"><v>1</v></c></row></sheetData></worksheet>",
                                 sink)
                    .Ok());
        QVERIFY(ReadOdsContentXml("<table><table-row><table-cell/><table-cell><p>x</p>"
                                  "</table-cell></table-row></table>",
                                  sink)
                    .Ok());
        QCOMPARE(sink.cells, (QStringList{"2/2:380671234567", "2/3:Ann", "1/2:x"}));
        const TReadResult result =
            ReadXlsxSheetXml(shared, "<worksheet><c t=\"s\"><v>2</v></c></worksheet>", sink);
        QVERIFY2(result.error.contains("is damaged"), qPrintable(result.error));
    }

    void numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("phone") << 380671234567.0 << "380671234567";
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("negative") << -3.0 << "-3";
        QTest::newRow("fraction") << 2.5 << "2.5";
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
    }
    void numbers() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatSheetNumber(value), text);
    }
};

QTEST_MAIN(TstSpreadsheets)
#include "tst_spreadsheets.moc"
