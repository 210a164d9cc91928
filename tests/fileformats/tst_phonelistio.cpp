/*
 * Checks the phone-list file layer: reading phones and book rows from text, CSV and the clipboard,
 * writing rows to text and CSV, and choosing a file kind, final path and dialog filter from a name
 * and a filter index. Readers report failure either through ok and error out-parameters or through
 * a TReadResult whose status and error name the file. Writers pad every row to a given column
 * count. The CSV output is checked byte by byte, read back by ReadRowsFromCsv, and also read by
 * Python's csv module. QTEST_MAIN is used because the clipboard test needs a GUI application
 * object.
 */
#include "addressbooks/bookstore.h"
#include "addressbooks/clipboardphones.h"
#include "fileformats/phonelistio.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TstPhoneListIo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textReaders() {
        QTemporaryDir dir;
        const QString path = dir.filePath("in.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only some fields come out as phones: x and the last field on the final line are dropped,
        // and the blank line yields nothing.
        file.write("+17077098405, 442032397742;x\r\n\t12 345 678\n\n(050)1234567,1234567");
        file.close();
        QCOMPARE(ReadPhonesFromText(path),
                 (QStringList{"+17077098405", "442032397742", "12 345 678", "(050)1234567"}));
        // Each line becomes one ';'-joined row: the comma and the tab become ';', the space after
        // the comma is kept, and the blank line stays an empty row.
        QCOMPARE(ReadBookLines(path), (QStringList{"+17077098405; 442032397742;x", ";12 345 678",
                                                   "", "(050)1234567;1234567"}));
        bool ok = true;
        QString error;
        // For a missing file the list is empty, ok is cleared and the message names the path.
        QVERIFY(ReadPhonesFromText(dir.filePath("missing.txt"), &ok, &error).isEmpty());
        QVERIFY(!ok);
        QVERIFY(error.contains("missing.txt"));
    }

    // Text and CSV go through the CSV reader: quotes hold separators and line
    // breaks, the separator is the file's own.
    void csvReaders() {
        QTemporaryDir dir;
        const QString path = dir.filePath("in.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file holds quoted commas, a quoted semicolon and a quoted CRLF, and its separator is
        // the comma.
        file.write("\"Smith, John\",\"+380 67 123 45 67\",\"a;b\"\r\n"
                   "\"Lee\r\nBo\",12345678,x\r\n");
        file.close();
        QCOMPARE(ReadPhonesFromText(path), (QStringList{"+380 67 123 45 67", "12345678"}));
        TReadResult result;
        // Rows are rejoined with ';', so a ';' inside a field comes back as ',' and a line break
        // inside a field comes back as a space.
        QCOMPARE(ReadRowsFromCsv(path, &result),
                 (QStringList{"Smith, John;+380 67 123 45 67;a,b", "Lee Bo;12345678;x"}));
        QVERIFY(result.Ok());
        QVERIFY(ReadRowsFromCsv(dir.filePath("missing.csv"), &result).isEmpty());
        QCOMPARE(int(result.status), int(TReadStatus::Failed));
        QVERIFY(result.error.contains("missing.csv"));
        // A quote that never closes would take the rest of the file as one field.
        const QString unclosed = QStringLiteral(VELURA_FIXTURES "/unclosed-quote.csv");
        // An unclosed quote fails the whole read with no rows, and the message, built by
        // UnclosedQuoteError, carries the line where the quote opened.
        QVERIFY(ReadRowsFromCsv(unclosed, &result).isEmpty());
        QCOMPARE(int(result.status), int(TReadStatus::Failed));
        QCOMPARE(result.error, UnclosedQuoteError(unclosed, 2));
        QVERIFY(result.error.contains("line 2"));
    }

    // Exports open in spreadsheet programs: a field that would run as a
    // formula comes back with an apostrophe, a phone as it was.
    void formulasWrittenAsText() {
        QTemporaryDir dir;
        // Four cells with a count of 4 come back with a fifth, empty field, because each written
        // row ends in a separator.
        const QStringList rows{"+380671234567;=HYPERLINK(\"http://x\");=1+1;\t@SUM(A1)"};
        const QString expected = "+380671234567;'=HYPERLINK(\"http://x\");'=1+1;'\t@SUM(A1);";
        const QString text = dir.filePath("out.txt");
        // The text file is UTF-8 with CRLF line ends, and every formula-like cell is prefixed
        // while the phone is not.
        QVERIFY(WriteRowsToText(text, rows, 4));
        QFile t(text);
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(t.readAll()), expected + "\r\n");
        const QString csv = dir.filePath("out.csv");
        QVERIFY(WriteRowsToCsv(csv, rows, 4));
        TReadResult result;
        // Read back from CSV, the apostrophes are still there.
        QCOMPARE(ReadRowsFromCsv(csv, &result),
                 QStringList{"+380671234567;'=HYPERLINK(\"http://x\");'=1+1;'\t@SUM(A1);"});
    }

    void clipboard() {
        // The clipboard text mixes CRLF and lone CR line ends, and its non-phone field is dropped.
        QGuiApplication::clipboard()->setText("12345678\r\nfoo;+442032397742\r87654321");
        QCOMPARE(ReadPhonesFromClipboard(), (QStringList{"12345678", "+442032397742", "87654321"}));
    }

    void writersRoundTrip() {
        QTemporaryDir dir;
        // With a count of 3 every row comes back with four fields. The first is already full, the
        // second gets two empty fields, and the empty row becomes three separators.
        const QStringList rows{"17077098405;Олена;Kyiv;", "+442032397742;Ann \"Bee\"", ""};
        const QStringList fitted{"17077098405;Олена;Kyiv;", "+442032397742;Ann \"Bee\";;", ";;;"};
        const QString text = dir.filePath("out.txt");
        QVERIFY(WriteRowsToText(text, rows, 3));
        QCOMPARE(ReadBookLines(text), fitted);
        QFile t(text);
        QVERIFY(t.open(QIODevice::ReadOnly));
        // The text file starts directly with the first field's UTF-8 bytes.
        QVERIFY(t.readAll().startsWith(QString("17077098405;Олена;").toUtf8()));

        const QString csv = dir.filePath("out.csv");
        QVERIFY(WriteRowsToCsv(csv, rows, 3));
        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QByteArray bytes = c.readAll();
        // The CSV file is UTF-16LE. It opens with two marker bytes, and each following digit is a
        // two-byte unit.
        QVERIFY(bytes.startsWith(QByteArray("\xFF\xFE"
                                            "1\0"
                                            "7\0",
                                            6)));
        // The empty last row is written as three tabs and CRLF, each as a two-byte unit.
        QVERIFY(bytes.endsWith(QByteArray("\t\0\t\0\t\0\r\0\n\0", 10)));
        // A quote in a field is quoted, so the columns stay apart on reading back.
        QStringEncoder utf16(QStringConverter::Utf16LE);
        // A quote inside a field is doubled, and the field is wrapped in quotes between its tab
        // separators.
        const QByteArray quoted = utf16(QString("\t\"Ann \"\"Bee\"\"\"\t"));
        QVERIFY(bytes.contains(quoted));
        QCOMPARE(ReadRowsFromCsv(csv), fitted);
        // Python's csv module reads the same rows (the final tab ends the last field).
        QProcess python;
        // This needs python3 at that absolute path. newline='' leaves line breaks to the csv
        // module, so quoted breaks are handled by its own rules.
        python.start("/usr/bin/python3",
                     {"-c",
                      "import csv, sys\n"
                      "for row in csv.reader(open(sys.argv[1], encoding='utf-16', newline=''), "
                      "delimiter='\\t'):\n"
                      "    sys.stdout.buffer.write(('|'.join(row) + '\\n').encode())\n",
                      csv});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()),
                 QString("17077098405|Олена|Kyiv|\n+442032397742|Ann \"Bee\"||\n|||\n"));
        // Writing into a directory that does not exist returns false.
        QVERIFY(!WriteRowsToCsv(dir.filePath("no/such/dir.csv"), rows, 3));
    }

    void importKind_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("kind");
        // Open filters: 1 all supported, 2 text, 3 CSV, 4 spreadsheet, 5 contact
        // cards, 6 any. Cards are text files the reader knows by their first line.
        QTest::newRow("csv any case") << "/a/List.CsV" << 1 << int(TListKind::Csv);
        // A known extension decides the kind whatever the filter, so an xlsx under the text filter
        // is still a spreadsheet.
        QTest::newRow("xlsx") << "l.xlsx" << 2 << int(TListKind::Spreadsheet);
        QTest::newRow("xls") << "l.XLS" << 1 << int(TListKind::Spreadsheet);
        QTest::newRow("ods") << "l.ods" << 1 << int(TListKind::Spreadsheet);
        QTest::newRow("txt beats filter") << "l.txt" << 4 << int(TListKind::Text);
        // An unknown extension falls back to the filter. All supported, text, cards and any read
        // as text, while CSV and spreadsheet keep their own kind.
        QTest::newRow("all supported is text") << "l.dat" << 1 << int(TListKind::Text);
        QTest::newRow("text filter") << "l.dat" << 2 << int(TListKind::Text);
        QTest::newRow("csv filter") << "l.dat" << 3 << int(TListKind::Csv);
        // The dot in the directory name is not taken as an extension.
        QTest::newRow("sheet filter") << "/x.y/list" << 4 << int(TListKind::Spreadsheet);
        // A vcf file is read as text even under the CSV filter.
        QTest::newRow("vcf beats filter") << "cards.VCF" << 3 << int(TListKind::Text);
        QTest::newRow("cards filter is text") << "cards" << 5 << int(TListKind::Text);
        QTest::newRow("any filter is text") << "list" << 6 << int(TListKind::Text);
    }
    void importKind() {
        QFETCH(QString, path);
        QFETCH(int, filter);
        QFETCH(int, kind);
        QCOMPARE(int(ChooseImportKind(path, filter)), kind);
    }

    void exportKind_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("final");
        // Save filters run from 1 as text, CSV, spreadsheets and any file, and a name with no
        // extension gets the chosen filter's extension.
        QTest::newRow("csv filter adds .csv") << "list" << 2 << int(TListKind::Csv) << "list.csv";
        QTest::newRow("sheet filter adds .xlsx")
            << "/d.x/list" << 3 << int(TListKind::Spreadsheet) << "/d.x/list.xlsx";
        QTest::newRow("text otherwise") << "list" << 4 << int(TListKind::Text) << "list.txt";
        // A name that already has an extension keeps it, and an unknown one is written as text.
        QTest::newRow("dat is text as is") << "list.dat" << 2 << int(TListKind::Text) << "list.dat";
        // An .xls name is replaced by .xlsx, since the save filter offers only xlsx and ods as
        // spreadsheets.
        QTest::newRow("xls written as xlsx")
            << "list.XLS" << 1 << int(TListKind::Spreadsheet) << "list.xlsx";
        QTest::newRow("ods kept") << "a.b/list.Ods" << 2 << int(TListKind::Spreadsheet)
                                  << "a.b/list.Ods";
    }
    void exportKind() {
        QFETCH(QString, path);
        QFETCH(int, filter);
        QFETCH(int, kind);
        QFETCH(QString, final);
        const TExportChoice choice = ChooseExportKind(path, filter);
        QCOMPARE(int(choice.kind), kind);
        QCOMPARE(choice.path, final);
    }

    void filters() {
        // QtFileFilter writes each entry as its caption followed by its patterns in parentheses,
        // with ;; between entries.
        QCOMPARE(QtFileFilter(PhoneListFilter()),
                 QString("All supported files (*.csv *.txt *.xlsx *.xls *.ods *.vcf);;Text files "
                         "(*.txt);;CSV files (*.csv);;Spreadsheets (*.xls *.xlsx *.ods);;Contact "
                         "cards (*.vcf);;Any file (*.*)"));
        QCOMPARE(QtFileFilter(PhoneListSaveFilter()),
                 QString("Text files (*.txt);;CSV files (*.csv);;Spreadsheets (*.xlsx *.ods);;Any "
                         "file (*.*)"));
        QCOMPARE(FileExistsQuestion("/tmp/a.csv"),
                 QString("/tmp/a.csv file exists. Would you like to replace it?"));
    }
};

QTEST_MAIN(TstPhoneListIo)
#include "tst_phonelistio.moc"
