/*
 * Checks the spreadsheet reader against one book saved by several producers in xlsx, ods and xls,
 * comparing both the joined rows and the phones picked out. Further tests cover failure messages,
 * a library fault, password-protected files and cancelling through the progress callback. The
 * writer's round trip, a zipped workbook read from memory through a row sink, and number
 * formatting are checked as well.
 */
#include "spreadsheetreader.h"
#include "spreadsheetwriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Fixture(const QString& name) {
    // Fixture("") gives the fixtures folder itself, which the failures test uses as a path that is
    // no file.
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
// Five cells count as phones; the header, names, cities, "x" and 2.5 give none.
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
    // Every producer's file must give identical rows and phones.
    void producers() {
        QFETCH(QString, file);
        TReadResult result;
        QCOMPARE(ReadRowsFromSpreadsheet(Fixture(file), &result), kRows);
        QVERIFY2(result.Ok(), qPrintable(result.error));
        // The same TReadResult is reused for the phone read after the rows check.
        QCOMPARE(ReadPhonesFromSpreadsheet(Fixture(file), &result), kPhones);
    }

    void failures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // Each row's message must appear in the error together with the file's path in native
        // separators.
        QTest::newRow("truncated zip") << "truncated.xlsx"
                                       << "is damaged";
        QTest::newRow("text named xlsx") << "text-named.xlsx"
                                         << "is not a spreadsheet";
        QTest::newRow("empty") << "empty.xls"
                               << "is empty";
        QTest::newRow("missing") << "missing.xlsx"
                                 << "Cannot read";
        QTest::newRow("fixtures folder") << ""
                                         << "Cannot read";
    }
    void failures() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        TReadResult result;
        QVERIFY(ReadRowsFromSpreadsheet(Fixture(file), &result).isEmpty());
        QCOMPARE(int(result.status), int(TReadStatus::Failed));
        QVERIFY2(result.error.contains(message), qPrintable(result.error));
        QVERIFY(result.error.contains(QDir::toNativeSeparators(Fixture(file))));
    }

    // A damaged .xls that makes the library read past its buffers: the read
    // ends as a damaged file (the sanitizer build catches the overread) and the
    // program goes on; the workbook reader must never take the process down.
    void libraryFaultStaysOutside() {
        TReadResult result;
        const QStringList rows = ReadRowsFromSpreadsheet(Fixture("overread.xls"), &result);
        // Either outcome is accepted, rows read or a damaged-file failure, but rows and status
        // must agree.
        QVERIFY2(rows.isEmpty() == !result.Ok(), qPrintable(result.error));
        // A library fault must never be reported as Cancelled.
        QVERIFY(result.status != TReadStatus::Cancelled);
        // Still reads the next workbook.
        QCOMPARE(ReadPhonesFromSpreadsheet(Fixture("book-xlwt.xls"), &result), kPhones);
    }

    // A workbook saved with a password: an OLE file with an encrypted package.
    void encrypted() {
        QTemporaryDir dir;
        const QString path = dir.filePath("secret.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(1016, '\0'));
        const QString stream = "EncryptedPackage";
        // The stream name goes out as UTF-16 code units, two bytes each, hence size() * 2.
        file.write(reinterpret_cast<const char*>(stream.utf16()), stream.size() * 2);
        file.close();
        TReadResult result;
        // No phones are allowed, and the error must name the password as the reason.
        QVERIFY(ReadPhonesFromSpreadsheet(path, &result).isEmpty());
        QVERIFY2(result.error.contains("protected with a password"), qPrintable(result.error));
    }

    void cancelStopsTheRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xlsx");
        QList<QStringList> cells(20000, QStringList{"'380671234567", "Ann"});
        // The file must be large enough to draw at least two progress reports, since calls has to
        // reach 2.
        QVERIFY(WriteXlsxFile(path, "Big", cells));
        int calls = 0;
        TReadResult result;
        ReadRowsFromSpreadsheet(path, &result, [&calls](int percent) {
            Q_ASSERT(percent >= 0 && percent <= 100);
            // The first call returns true (1 < 2) and the second false. That must end the read as
            // Cancelled with no third call.
            return ++calls < 2;
        });
        QCOMPARE(int(result.status), int(TReadStatus::Cancelled));
        QCOMPARE(calls, 2);
    }

    void writerRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xlsx");
        const QList<QStringList> cells =
            BookRowsToCells({"380671234567;Олена;2.5;=1+1", "+442032397742;Ann", ""}, 4);
        QCOMPARE(cells.first().first(), QString("'380671234567"));
        const TSpreadsheetWrite write = WriteSpreadsheet(path, "PhoneBook", cells);
        QCOMPARE(int(write.outcome), int(TSpreadsheetWrite::Saved));
        QCOMPARE(write.path, path);
        // The phone stays text (no exponent), the number a number, the
        // formula-looking value plain text.
        QCOMPARE(ReadRowsFromSpreadsheet(path),
                 (QStringList{"380671234567;Олена;2.5;=1+1", "+442032397742;Ann;;"}));
        // Saving must leave only out.xlsx in the folder.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files) == QStringList{"out.xlsx"});
    }

    void zippedFromMemory() {
        QFile file(Fixture("book-openpyxl.xlsx"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        struct TCount : TSheetSink {
            int rows = 0;
            int sheets = 0;
            // The sink only counts callbacks and keeps no cells.
            void Row(qint64, const std::vector<TSheetCell>&) override { ++rows; }
            void EndSheet() override { ++sheets; }
        } sink;
        QVERIFY(ReadZippedSpreadsheet(bytes, "memory", sink).Ok());
        // Six rows against kRows' ten lines: the six lines holding any cell are reported and the
        // four blank ones are not. EndSheet runs once per sheet.
        QCOMPARE(sink.rows, 6);
        QCOMPARE(sink.sheets, 2);
    }

    void numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A phone-sized whole number prints in full, with no exponent and no ".0".
        QTest::newRow("phone") << 380671234567.0 << "380671234567";
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("negative") << -3.0 << "-3";
        QTest::newRow("fraction") << 2.5 << "2.5";
        // 0.1 + 0.2 is 0.30000000000000004 as a double and must still print as "0.3".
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
