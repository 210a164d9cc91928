/*
 * Checks contact import from outside files into books. ChooseImportKind picks the reader,
 * ReadImportSample reads the head of a file, GuessImportLayout turns the sample's rows into a
 * phone column, a header flag and the taken columns, and ReadImportContacts reads the whole file
 * through that layout into TImportContacts. TContactCollector is driven directly for the rules
 * each record follows: column mapping, invalid numbers, repeats within the file and against phones
 * already known, and the three output forms. The remaining tests cover splitting stored rows into
 * phone and variables, the layout's text form and key, the limits of a sample, very wide headers,
 * an unclosed quote and the summary and result texts.
 */
#include "addressbooks/importcontacts.h"
#include "fileformats/spreadsheetwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixture folder path with a trailing slash; an empty name gives the folder itself.
QString Contacts(const QString& name = {}) {
    return QStringLiteral(VELURA_FIXTURES "/contacts/") + name;
}

using TRows = QList<QStringList>;

} // namespace

class TstImportContacts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every file of the fixture table gives its expected contacts with the
    // guessed choice: the sample decides the layout, the whole file is read.
    // phone-export.vcf is written as a phone exports its contacts (vCard 2.1,
    // names in quoted-printable UTF-8, several numbers a card, a card without
    // one), ending with a card as a mail service writes it (3.0, grouped TEL).
    void fixtureTable_data() {
        QTest::addColumn<QString>("file");
        const QStringList expected =
            QDir(Contacts()).entryList({QStringLiteral("*.expected")}, QDir::Files);
        // At least ten fixtures must be found, so a wrong fixture path cannot pass with no rows at
        // all.
        QVERIFY(expected.size() >= 10);
        for (const QString& name : expected)
            QTest::newRow(qPrintable(name)) << name.chopped(int(strlen(".expected")));
    }
    void fixtureTable() {
        QFETCH(QString, file);
        QFile expectedFile(Contacts(file + ".expected"));
        QVERIFY(expectedFile.open(QIODevice::ReadOnly));
        // A .expected file lists one contact row per line, then a counts line, and ends in a
        // newline; the empty piece after that newline is dropped and the counts line is taken off.
        QStringList expected = QString::fromUtf8(expectedFile.readAll()).split('\n');
        expected.removeLast();
        const QString counts = expected.takeLast();

        // The same path an import takes: the kind from the file name, a sample from the head of
        // the file, a layout guessed from the sample, then the whole file read with that layout.
        const TListKind kind = ChooseImportKind(file, 1);
        const TImportSample sample = ReadImportSample(Contacts(file), kind);
        QVERIFY2(sample.result.Ok(), qPrintable(sample.result.error));
        TImportContacts contacts;
        const TReadResult read =
            ReadImportContacts(Contacts(file), kind, GuessImportLayout(sample.rows), &contacts);
        QVERIFY(read.Ok());
        QCOMPARE(contacts.rows, expected);
        QCOMPARE(QString("contacts %1, repeats %2, invalid %3")
                     .arg(contacts.rows.size())
                     .arg(contacts.repeats)
                     .arg(contacts.invalid),
                 counts);
    }

    void guesses_data() {
        QTest::addColumn<TRows>("rows");
        QTest::addColumn<int>("phoneColumn");
        QTest::addColumn<bool>("header");
        // Column 2 holds two phones and column 0 only one, so column 2 is chosen.
        QTest::newRow("most phones wins")
            << TRows{{"12345678", "Ann", "380671234567"}, {"x", "Bob", "17077098405"}} << 2
            << false;
        QTest::newRow("header above phones")
            << TRows{{"Name", "Phone"}, {"Ann", "380671234567"}} << 1 << true;
        QTest::newRow("first row with a phone is data")
            << TRows{{"Ann", "380671234567"}, {"Bob", "17077098405"}} << 1 << false;
        // Column 1 holds two phones and column 0 one; the first row has a phone in column 0, so it
        // counts as data even though its column 1 holds no phone.
        QTest::newRow("phone elsewhere in the first row is data")
            << TRows{{"380671234567", "x"}, {"Bob", "17077098405"}, {"Cy", "12345678"}} << 1
            << false;
        // With no phone anywhere, and with one row or none, the phone column falls back to 0 and
        // no header is seen.
        QTest::newRow("no phones at all") << TRows{{"a", "b"}, {"c", "d"}} << 0 << false;
        QTest::newRow("one row") << TRows{{"Phone"}} << 0 << false;
        QTest::newRow("empty") << TRows{} << 0 << false;
        // Rows of unequal width: the header row holds only one name, and the phone column is 2,
        // past its end.
        QTest::newRow("ragged rows")
            << TRows{{"Name"}, {"Ann", "x", "380671234567"}, {"Bob", "", "12345678"}} << 2 << true;
    }
    void guesses() {
        QFETCH(TRows, rows);
        QFETCH(int, phoneColumn);
        QFETCH(bool, header);
        const TImportLayout layout = GuessImportLayout(rows);
        QCOMPARE(layout.phoneColumn, phoneColumn);
        QCOMPARE(layout.header, header);
        // Every column up to the widest row's count is taken, except the phone column.
        for (int c = 0; c < ImportColumnCount(rows); ++c)
            QCOMPARE(layout.columns.contains(c), c != phoneColumn);
    }

    // Skipped columns leave the rest in file order; the header row is data
    // when the user says so (and then an invalid number).
    void mapping() {
        TImportLayout layout;
        layout.phoneColumn = 1;
        layout.columns = {3, 0};
        // Columns must be in ascending order (the layout text refuses "3,1"), so they are sorted;
        // book rows follow file order, with the phone first.
        std::sort(layout.columns.begin(), layout.columns.end());
        TContactCollector collector(layout);
        collector.Add({"Name", "Phone", "City", "Sum"}, 1);
        collector.Add({"Ann", "380671234567", "Kyiv", "2.5"}, 2);
        // A record whose every field is empty is neither a contact nor an invalid number.
        collector.Add({"", "", ""}, 3);
        // Column 3 is missing here, so the row ends after the name.
        collector.Add({"Bob", "17077098405"}, 4);
        QCOMPARE(collector.Contacts().rows,
                 (QStringList{"380671234567;Ann;2.5", "17077098405;Bob"}));
        QCOMPARE(collector.Contacts().invalid, 1);
        QCOMPARE(collector.Contacts().invalidLines.value(0), (QPair<qint64, QString>(1, "Phone")));
    }

    // The phones of the list imported into count as repeats, written in any
    // of the forms a repeat is told by.
    void knownPhonesAreRepeats() {
        // The known phone matches although it is written in another form, and the known text that
        // is no phone is not counted; of the three records added, the first matches the known
        // phone and the third repeats the second.
        TContactCollector collector(TImportLayout{}, {{"+38 (067) 123-45-67", "not a phone"}});
        collector.Add({"380671234567"}, 1);
        collector.Add({"17077098405"}, 2);
        collector.Add({"+1 707 709-84-05"}, 3);
        QCOMPARE(collector.Contacts().rows, QStringList{"17077098405"});
        QCOMPARE(collector.Contacts().repeats, 2);
        QCOMPARE(collector.Contacts().invalid, 0);

        // Many known phones (the table grows past its first size): each one,
        // and no other, is a repeat.
        QStringList many;
        for (int i = 0; i < 5000; ++i)
            many.append(QString::number(380500000000LL + i * 7));
        TContactCollector big(TImportLayout{}, {many});
        for (int i = 0; i < 10000; ++i)
            big.Add({QString::number(380500000000LL + i)}, i + 1);
        // Known offsets step by 7 from the base; of the 10,000 added, the ones at offsets 0, 7, …
        // 9996 are known, 9996 / 7 + 1 = 1429, and the other 8571 become rows.
        QCOMPARE(big.Contacts().repeats, 1429); // multiples of 7 below 10,000
        QCOMPARE(big.Contacts().rows.size(), 10000 - 1429);
    }

    // Two phones are one when they differ only in blanks, brackets, hyphens
    // and a leading "+"; a leading zero, a "+" further on or one more digit
    // makes another.
    void repeatForms_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("repeat");
        QTest::newRow("written apart") << "+38 (067) 123-45-67"
                                       << "380671234567" << true;
        QTest::newRow("leading zero") << "0380671234567"
                                      << "380671234567" << false;
        // A "+" inside the number is kept while the blanks and hyphens around it go, and it never
        // equals a digit; only one leading "+" is dropped, so "++" stays apart from "+".
        QTest::newRow("plus inside") << "38067+1234567"
                                     << "38067 + 123-45-67" << true;
        QTest::newRow("plus inside, not a digit") << "38067+1234567"
                                                  << "3806701234567" << false;
        QTest::newRow("second leading plus") << "++38067123456"
                                             << "+38067123456" << false;
        QTest::newRow("one more digit") << "99999999"
                                        << "999999999" << false;
        QTest::newRow("longest digits, shortest with a plus") << "99999999999999"
                                                              << "0000000+" << false;
        QTest::newRow("longest with a plus") << "+99999999999+9"
                                             << "99999999999+9" << true;
    }
    void repeatForms() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, repeat);
        TContactCollector collector{TImportLayout{}};
        collector.Add({first}, 1);
        collector.Add({second}, 2);
        // Both forms must be valid numbers, so a "no repeat" result cannot come from one of them
        // being refused.
        QCOMPARE(collector.Contacts().invalid, 0);
        QCOMPARE(collector.Contacts().repeats, repeat ? 1 : 0);
    }

    // What each import path takes of a contact: a book row, or the phone
    // split from its name or from every value as an online book's variables.
    void forms_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("values");
        // A ";" in the name and a CR LF in a value show how the forms clean them: the ";" becomes
        // "," and the line break becomes a blank.
        const QStringList full{"Ann; B", "380671234567", "", "Kyiv\r\ncentre"};
        QTest::newRow("rows") << int(TContactForm::Rows) << full
                              << QStringList{"380671234567;Ann, B;;Kyiv centre"} << QStringList{};
        // Names keeps only the value of the first taken column.
        QTest::newRow("names") << int(TContactForm::Names) << full << QStringList{"380671234567"}
                               << QStringList{"Ann, B"};
        // Variables puts ";" after each taken value, empty values included.
        QTest::newRow("variables")
            << int(TContactForm::Variables) << full << QStringList{"380671234567"}
            << QStringList{"Ann, B;;Kyiv centre;"};
        // A row ends at its last value; variables keep their places.
        const QStringList emptyLast{"Ann", "380671234567", "", ""};
        QTest::newRow("rows, empty last values")
            << int(TContactForm::Rows) << emptyLast << QStringList{"380671234567;Ann"}
            << QStringList{};
        QTest::newRow("variables, empty last values")
            << int(TContactForm::Variables) << emptyLast << QStringList{"380671234567"}
            << QStringList{"Ann;;;"};
    }
    void forms() {
        QFETCH(int, form);
        QFETCH(QStringList, record);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, values);
        TImportLayout layout;
        layout.phoneColumn = 1;
        layout.columns = {0, 2, 3};
        // The options are the known phones (none here), a flag, and the form to produce.
        TContactCollector collector(layout, {{}, false, TContactForm(form)});
        collector.Add(record, 1);
        QCOMPARE(collector.Contacts().rows, rows);
        QCOMPARE(collector.Contacts().values, values);
    }

    // A stored book row gives its phone and every value after it followed by
    // ";", as an online book keeps variables.
    void splitBookRows_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("variables");
        QTest::newRow("stored row") << "380671234567;Ann;Kyiv;"
                                    << "380671234567"
                                    << "Ann;Kyiv;";
        // A missing final ";" is added after the last value.
        QTest::newRow("no final separator") << "380671234567;Ann"
                                            << "380671234567"
                                            << "Ann;";
        QTest::newRow("phone alone") << "380671234567;"
                                     << "380671234567"
                                     << "";
        QTest::newRow("empty name, a value") << "380671234567;;5;"
                                             << "380671234567"
                                             << ";5;";
        // A row with no separator is all phone, and its variables are empty.
        QTest::newRow("no separator") << "380671234567"
                                      << "380671234567"
                                      << "";
    }
    void splitBookRows() {
        QFETCH(QString, row);
        QFETCH(QString, phone);
        QFETCH(QString, variables);
        // The lists are pre-filled, so the compare shows that results are appended and do not
        // replace what was there.
        QStringList phones{"before"}, values{"before"};
        SplitBookRows({row}, &phones, &values);
        QCOMPARE(phones, (QStringList{"before", phone}));
        QCOMPARE(values, (QStringList{"before", variables}));
    }

    void layoutText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // The phone column, the header flag 0 or 1, then the taken columns in ascending order,
        // each part separated by "|".
        QTest::newRow("full") << "2|1|0,1,3" << true;
        QTest::newRow("nothing taken") << "0|0|" << true;
        QTest::newRow("phone past the end") << "4|0|" << false;
        QTest::newRow("column past the end") << "0|0|4" << false;
        QTest::newRow("phone taken twice") << "1|0|1" << false;
        QTest::newRow("out of order") << "0|0|3,1" << false;
        QTest::newRow("bad header flag") << "0|2|1" << false;
        QTest::newRow("garbage") << "x" << false;
    }
    void layoutText() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        TImportLayout layout;
        // Indices are checked against 4 columns, so "4|0|" fails because column 4 would need five;
        // each accepted text turns back into itself.
        QCOMPARE(ParseImportLayout(text, 4, &layout), ok);
        if (ok)
            QCOMPARE(ImportLayoutText(layout), text);
    }

    void layoutKey() {
        const TRows withHeader{{"Name", "Phone"}, {"Ann", "380671234567"}};
        const TRows otherHeader{{"Name", "Tel"}, {"Ann", "380671234567"}};
        const TRows otherData{{"NAME", "PHONE"}, {"Bob", "17077098405"}};
        // The key is the same for a header that differs only in letter case and has different data
        // below it; another header name, or another column count, gives a new key.
        QCOMPARE(ImportLayoutKey(withHeader), ImportLayoutKey(otherData));
        QVERIFY(ImportLayoutKey(withHeader) != ImportLayoutKey(otherHeader));
        QVERIFY(ImportLayoutKey({{"380671234567", "a"}}) != ImportLayoutKey({{"380671234567"}}));
    }

    // A sample stops at a record cut by the end of the head it read, and a
    // workbook's sample takes its first rows only.
    void sample() {
        QTemporaryDir dir;
        const QString path = dir.filePath("long.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each record is a number followed by a quoted note of two 5000-byte lines, so a record
        // spans two lines and about 10 KB.
        const QByteArray note(5000, 'n');
        for (int i = 0; i < 40; ++i)
            file.write(QByteArray::number(380670000000LL + i) + ";\"" + note + "\r\n" + note +
                       "\"\r\n");
        file.close();
        const TImportSample text = ReadImportSample(path, TListKind::Csv);
        QVERIFY(text.result.Ok());
        QCOMPARE(text.rows.size(), 20);
        QCOMPARE(text.rows.last(), (QStringList{"380670000019", note + "\r\n" + note}));
        QCOMPARE(text.lines.last(), 39);

        const TImportSample few =
            ReadImportSample(Contacts("header-phone2.xlsx"), TListKind::Spreadsheet, 2);
        QVERIFY(few.result.Ok());
        QCOMPARE(few.rows, (TRows{{"Name", "Phone", "Sum"}, {"Ann", "380671234567", "2.5"}}));

        const TImportSample missing = ReadImportSample(dir.filePath("none.csv"), TListKind::Csv);
        // A missing file fails the sample, and the error names the file.
        QCOMPARE(int(missing.result.status), int(TReadStatus::Failed));
        QVERIFY(missing.result.error.contains("none.csv"));
    }

    // A header of thousands of names: the records keep the first columns, the
    // contacts no padding, and what was left out is counted.
    void wideHeader_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << "wide.csv";
        QTest::newRow("xlsx") << "wide.xlsx";
    }
    void wideHeader() {
        QFETCH(QString, name);
        constexpr int kColumns = 1000;
        // A header of 1000 names above two short data rows, one of which has no name.
        QList<QStringList> cells{{"Phone", "Name"}, {"380671234567", "Ann"}, {"17077098405"}};
        for (int c = 3; c <= kColumns; ++c)
            cells[0].append("Column" + QString::number(c));
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const TListKind kind = ChooseImportKind(path, 1);
        if (kind == TListKind::Spreadsheet) {
            QVERIFY(WriteXlsxFile(path, "Sheet", cells));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (const QStringList& row : cells)
                file.write(row.join(u',').toUtf8() + "\r\n");
        }
        const TImportSample sample = ReadImportSample(path, kind);
        QVERIFY2(sample.result.Ok(), qPrintable(sample.result.error));
        // The sample's rows are cut to kMaxImportColumns, while widest still gives the real width.
        QCOMPARE(sample.rows.first().size(), kMaxImportColumns);
        QCOMPARE(sample.widest, kColumns);
        TImportContacts contacts;
        QVERIFY(ReadImportContacts(path, kind, GuessImportLayout(sample.rows), &contacts).Ok());
        // No padding is added: the second contact has only a phone, and its row ends there.
        QCOMPARE(contacts.rows, (QStringList{"380671234567;Ann", "17077098405"}));
        QCOMPARE(contacts.widest, kColumns);
        QCOMPARE(LeftOutColumnsText(contacts.widest),
                 "Only the first 256 columns are taken; 744 more are left out.");
        QCOMPARE(LeftOutColumnsText(kMaxImportColumns), QString());
    }

    // A quote that never closes fails the sample of a short file and the read
    // of any, naming its line.
    void unclosedQuote() {
        const QString path = QStringLiteral(VELURA_FIXTURES "/unclosed-quote.csv");
        const TImportSample sample = ReadImportSample(path, TListKind::Csv);
        QCOMPARE(int(sample.result.status), int(TReadStatus::Failed));
        QCOMPARE(sample.result.error, UnclosedQuoteError(path, 2));
        TImportContacts contacts;
        const TReadResult read = ReadImportContacts(path, TListKind::Csv, {}, &contacts);
        QCOMPARE(read.error, UnclosedQuoteError(path, 2));
        QVERIFY(contacts.rows.isEmpty());
    }

    void texts_data() {
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("invalid");
        QTest::addColumn<QString>("summary");
        QTest::newRow("all taken") << 2 << 0 << 0 << "2 contacts";
        QTest::newRow("both skipped")
            << 4812 << 150 << 38
            << "4,812 contacts; 150 repeats and 38 invalid numbers will be skipped";
        QTest::newRow("one of each") << 1 << 1 << 0 << "1 contact; 1 repeat will be skipped";
        QTest::newRow("invalid only")
            << 0 << 0 << 1 << "0 contacts; 1 invalid number will be skipped";
    }
    void texts() {
        QFETCH(int, taken);
        QFETCH(int, repeats);
        QFETCH(int, invalid);
        QFETCH(QString, summary);
        TImportContacts contacts;
        // Holds taken empty rows; the summary is checked on the counts alone.
        contacts.rows = QStringList(taken);
        contacts.repeats = repeats;
        contacts.invalid = invalid;
        QCOMPARE(ImportSummaryText(contacts), summary);
    }

    void resultText() {
        TImportContacts contacts;
        contacts.repeats = 3;
        contacts.invalid = 12;
        for (int i = 0; i < 10; ++i)
            contacts.invalidLines.append({i + 2, i == 0 ? QString() : "x" + QString::number(i)});
        const QString text = ImportResultText(1200, contacts);
        QVERIFY2(text.startsWith("Added 1,200, repeats 3, invalid 12\nInvalid numbers in lines: 2, "
                                 "3 (x1), 4 (x2)"),
                 qPrintable(text));
        QVERIFY(text.endsWith("11 (x9), …"));
    }
};

QTEST_GUILESS_MAIN(TstImportContacts)
#include "tst_importcontacts.moc"
