// Rules of the send view: proposed template names, costs, lifetimes, times.
#include "messaging/phonerules.h"
#include "messaging/sendrules.h"
#include "testhome.h"

#include <QTest>
#include <QTimeZone>

class TstSendRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void proposeTemplateName_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("name");
        // The name is the text before the first dot.
        QTest::newRow("text before a dot") << "Sale today. Come in!"
                                           << "Sale today";
        // A line break that comes before the dot ends the name first.
        QTest::newRow("dot after the line break") << "Hello\nSee you. Bye"
                                                  << "Hello";
        // The dot lies beyond 30 characters, so the name ends at the blank after "sentence", its
        // 29th character.
        QTest::newRow("dot beyond 30 characters")
            << "A rather long first sentence without a stop. Second"
            << "A rather long first sentence";
        QTest::newRow("short message is its own name") << "Hi there"
                                                       << "Hi there";
        // The only blank is the 21st character, so the name is the 20 letters before it.
        QTest::newRow("no blank from 25 on: from 20")
            << "abcdefghijklmnopqrst uvwxyzabcdefghijklmnopq"
            << "abcdefghijklmnopqrst";
        // A text with no blank at all is kept whole, even at 40 characters.
        QTest::newRow("no blank at all") << QString(40, u'x') << QString(40, u'x');
        QTest::newRow("empty") << ""
                               << "";
    }
    void proposeTemplateName() {
        QFETCH(QString, message);
        QFETCH(QString, name);
        QCOMPARE(ProposeTemplateName(message), name);
    }

    // Prices of the answers add up; the last answer says so.
    void addPrice() {
        TListForSend list;
        list.TransCount = 3;
        // Each answer lowers TransCount (3, 2, 1, 0), and only the last returns true. A comma
        // reads as a decimal point, a zero price still counts as an answer, and the currency comes
        // from the last answer.
        QVERIFY(!AddPrice(list, "1,25 USD"));
        QVERIFY(!AddPrice(list, "0 USD")); // nothing to add, still one request done
        QVERIFY(AddPrice(list, "2.5 UAH"));
        QCOMPARE(list.TotalCost, 3.75);
        QCOMPARE(list.Currency, "UAH");
        QCOMPARE(list.TransCount, 0);
    }

    void lifetime() {
        // Indices 0 to 4 map to hours, and both 5 and -1 give "0".
        const QStringList expected{"0", "1", "6", "12", "24", "0", "0"};
        const QList<int> indices{0, 1, 2, 3, 4, 5, -1};
        for (int i = 0; i < indices.size(); ++i)
            QCOMPARE(LifetimeValue(indices[i]), expected[i]);
    }

    // The picked time is the computer's; the service gets UTC, also across a
    // change of daylight saving time between now and then.
    void scheduleToUtc() {
        // Kyiv is UTC+3 in summer and UTC+2 in winter, so noon becomes 09:00 in July and 10:00 in
        // December.
        const QTimeZone kyiv("Europe/Kyiv");
        QCOMPARE(ScheduleToUtc(QDateTime(QDate(2026, 7, 1), QTime(12, 0), kyiv)),
                 "2026-07-01 09:00:00");
        QCOMPARE(ScheduleToUtc(QDateTime(QDate(2026, 12, 1), QTime(12, 0), kyiv)),
                 "2026-12-01 10:00:00");
    }

    void priceLanguage() {
        // Names match whatever their case, and unknown languages fall back to "en".
        QCOMPARE(PriceLanguage("Russian"), "ru");
        QCOMPARE(PriceLanguage("UKRAINIAN"), "ua");
        QCOMPARE(PriceLanguage("English"), "en");
        QCOMPARE(PriceLanguage("German"), "en");
    }

    void firstBadLine_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("detail");
        QTest::newRow("blank and valid lines are passed over")
            << QStringList{"", "  ", "+380501234567", "12 34", "abc"}
            << "Line 4 holds no valid number: \"12 34\"";
        QTest::newRow("trimmed, CR of a pasted line included")
            << QStringList{"  12345\r"} << "Line 1 holds no valid number: \"12345\"";
        // The text is cut to 39 characters, then an ellipsis.
        QTest::newRow("a long line is cut")
            << QStringList{QString(60, u'x')}
            << "Line 1 holds no valid number: \"" + QString(39, u'x') + u'\u2026' + u'"';
        // A cut at 39 units would split the emoji's surrogate pair, so it falls back to 38.
        QTest::newRow("a character pair is not split")
            << QStringList{QString(38, u'x') + QString::fromUcs4(U"\U0001F600") + "tail"}
            << "Line 1 holds no valid number: \"" + QString(38, u'x') + u'\u2026' + u'"';
        // When no line is bad, the result is a null string.
        QTest::newRow("none") << QStringList{"", "+380501234567"} << QString();
    }
    void firstBadLine() {
        QFETCH(QStringList, lines);
        QFETCH(QString, detail);
        QCOMPARE(FirstBadLineText(lines), detail);
    }
};

QTEST_GUILESS_MAIN(TstSendRules)
#include "tst_sendrules.moc"
