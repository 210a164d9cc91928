/*
 * Table-driven Qt tests pin down the phone-list rules: CleanPhoneList edits a list in place,
 * CheckPhoneList reports bad lines and strips repeats, FillListPersonal builds each recipient's
 * placeholder values from book lines, and BuildProSendList gathers numbers from the typed lines
 * and the books they name. Each _data slot adds rows that its paired slot reads with QFETCH. Lists
 * are passed by reference and compared after the call, so each test checks both the result and
 * what the function did to its input.
 */
#include "messaging/phonerules.h"

#include <QTest>

class TstPhoneRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clean_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("dedup");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<QStringList>("cleaned");
        // Every character but letters, digits and '+' goes: "abc-123" becomes "abc123", and tabs,
        // semicolons and commas vanish.
        QTest::newRow("punctuation")
            << QStringList{"+44 (20) 3239.7742", "abc-123", "\t1;2,3"} << false << false
            << QStringList{"+442032397742", "abc123", "123"};
        // The first occurrence wins and relative order stays: b,a,b,c,a,b gives b,a,c.
        QTest::newRow("dedup keeps first, order") << QStringList{"b", "a", "b", "c", "a", "b"}
                                                  << true << false << QStringList{"b", "a", "c"};
        // All three lines clean to "12", so only one is left; the expected list is "1-2" with its
        // dash removed.
        QTest::newRow("dedup after cleaning") << QStringList{"1-2", "12", "(1)2"} << true << false
                                              << QStringList{"1-2"}.replaceInStrings("-", "");
        QTest::newRow("dedup is case sensitive")
            << QStringList{"a", "A", "a"} << true << false << QStringList{"a", "A"};
        // " - " cleans to an empty line, and trim drops it like the truly empty one.
        QTest::newRow("trim drops empty and blank-only")
            << QStringList{"  1 ", "", " - ", "2"} << false << true << QStringList{"1", "2"};
        // With both flags off, empty lines and repeats both stay.
        QTest::newRow("no trim keeps empty lines")
            << QStringList{"1", "", "1"} << false << false << QStringList{"1", "", "1"};
    }
    void clean() {
        QFETCH(QStringList, lines);
        QFETCH(bool, dedup);
        QFETCH(bool, trim);
        QFETCH(QStringList, cleaned);
        CleanPhoneList(lines, dedup, trim);
        QCOMPARE(lines, cleaned);
    }

    void check_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("errors");
        QTest::addColumn<QString>("duplicates");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("memo line numbers count empty lines")
            << QStringList{"442032397742", "", "4420323"} << false << false
            << "Line 3. Wrong number \"4420323\".\r\n"
            << "" << QStringList{"442032397742", "", "4420323"};
        // The repeat is dropped from the list, and duplicatesText starts with CR LF before the
        // number.
        QTest::newRow("repeat removed")
            << QStringList{"442032397742", "442032397742"} << false << true << ""
            << "\r\n442032397742" << QStringList{"442032397742"};
        QTest::newRow("empty lines not repeats")
            << QStringList{"12345678", "", "", "87654321"} << false << true << ""
            << "" << QStringList{"12345678", "", "", "87654321"};
        // With single set, the blanks, brackets and dash are removed in place.
        QTest::newRow("single blanks go at once")
            << QStringList{" +44 (20) 3239-7742 "} << true << true << ""
            << "" << QStringList{"+442032397742"};
        // An empty list fails but gives no error text.
        QTest::newRow("empty list") << QStringList{} << false << false << ""
                                    << "" << QStringList{};
    }
    void check() {
        QFETCH(QStringList, lines);
        QFETCH(bool, single);
        QFETCH(bool, ok);
        QFETCH(QString, errors);
        QFETCH(QString, duplicates);
        QFETCH(QStringList, after);
        const TPhoneListCheck result = CheckPhoneList(lines, single);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.errorText, errors);
        QCOMPARE(result.duplicatesText, duplicates);
        // duplicatesRemoved must be true exactly when some duplicate text was reported.
        QCOMPARE(result.duplicatesRemoved, !duplicates.isEmpty());
        QCOMPARE(lines, after);
    }

    void personal_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("book");
        QTest::addColumn<QStringList>("personal");
        const QStringList to{"442032397742", "17077098405"};
        // A message with no placeholder, or with only %0%, yields no per-recipient values.
        QTest::newRow("no placeholder") << "Hi" << QStringList{"442032397742;Ann"} << QStringList{};
        QTest::newRow("%0% only") << "Hi %0%" << QStringList{"442032397742;Ann"} << QStringList{};
        // A recipient missing from the book gets its own number as its value.
        QTest::newRow("not in book keeps number") << "Hi %1%, code %2%" << QStringList{} << to;
        // Only %1% is used, so Ann's line gives just "Ann;", and the number not in the book keeps
        // itself.
        QTest::newRow("one field") << "Hi %1%" << QStringList{"442032397742;Ann;Kyiv"}
                                   << QStringList{"Ann;", "17077098405"};
        // The highest placeholder, %3%, pads every entry to three fields: Bob's empty second field
        // gives "Bob;;;". Output follows the order of the recipients, not the book.
        QTest::newRow("padded") << "%3% %1%"
                                << QStringList{"17077098405;Bob;", "442032397742;Ann;Kyiv"}
                                << QStringList{"Ann;Kyiv;;", "Bob;;;"};
    }
    void personal() {
        QFETCH(QString, message);
        QFETCH(QStringList, book);
        QFETCH(QStringList, personal);
        // Starting from "stale" shows that the output is replaced, not appended to.
        QStringList out{"stale"};
        FillListPersonal({"442032397742", "17077098405"}, out, message, book);
        QCOMPARE(out, personal);
    }

    void proSendList() {
        TAddressBookList books;
        books.BookList = {"Clients [3]", "Online (online)", "Unchecked [1]"};
        books.StatusList = {"0", "77", "0"};
        // Only "Clients" can be read. The call succeeds, so the book's name reaches the reader
        // without its " [3]".
        const auto reader = [](const QString& name, QStringList* lines, QString*) {
            if (name != "Clients")
                return false;
            *lines = {"12345678;Ann;", "bad;x", "87654321", "+442032397742;"};
            return true;
        };
        TListForSend list;
        QString error;
        QVERIFY(BuildProSendList(books, {true, true, false},
                                 {"+44 (20) 3239-7742", "Address Book \"Clients [3]\"", "12"},
                                 reader, list, &error));
        // The expected list holds neither "bad" nor "87654321", and "12" is excluded because its
        // flag is false.
        QCOMPARE(list.PhoneList, (QStringList{"12345678", "+442032397742", "+442032397742"}));
        QCOMPARE(list.BookList, QStringList{"77"});
        QCOMPARE(list.TransCount, 2);
        // With no flags set, nothing is chosen: the call fails and TransCount is reset to 0.
        QVERIFY(!BuildProSendList(books, {}, {"12"}, reader, list, &error));
        QCOMPARE(list.TransCount, 0);
        const auto failing = [](const QString&, QStringList*, QString* e) {
            *e = "cannot read";
            return false;
        };
        // A reader failure passes its own text out through error and leaves PhoneList empty.
        QVERIFY(!BuildProSendList(books, {true}, {"12345678"}, failing, list, &error));
        QCOMPARE(error, QString("cannot read"));
        QVERIFY(list.PhoneList.isEmpty());
        QVERIFY(ManualInputKeyAllowed(u'(') && !ManualInputKeyAllowed(u' ') &&
                !ManualInputKeyAllowed(u'a'));
    }
};

QTEST_GUILESS_MAIN(TstPhoneRules)
#include "tst_phonerules.moc"
