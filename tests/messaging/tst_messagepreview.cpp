// What a message becomes for each recipient, and which text bills the most.
#include "messaging/messagepreview.h"
#include "testhome.h"

#include <QTest>

// The tests check placeholder substitution, the per-recipient preview with its part counts, and
// how two counts are ordered.
class TstMessagePreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    // The placeholders number a phone book row's columns: %1% the phone,
    // %2% the name (the first value), and so on.
    void personalize_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("personal");
        QTest::addColumn<QString>("text");
        QTest::newRow("book values") << "Hi %2% from %3%"
                                     << "Ann;Kyiv;"
                                     << "Hi Ann from Kyiv";
        // Placeholders with no value are replaced by an empty string.
        QTest::newRow("fewer values than placeholders") << "Hi %2% from %3%!"
                                                        << "Bohdan;"
                                                        << "Hi Bohdan from !";
        QTest::newRow("the phone") << "Code for %1%"
                                   << "Ann;"
                                   << "Code for 380501112233";
        // A personal value with no separator is taken whole as %2%.
        QTest::newRow("no book row: the number as the name") << "Dear %2%"
                                                             << "380501112233"
                                                             << "Dear 380501112233";
        QTest::newRow("a value twice, the ninth") << "%2%, %2%: %9%"
                                                  << "a;b;c;d;e;f;g;h;"
                                                  << "a, a: h";
        // %0%, %a% and a lone percent sign stay as typed. In %%2%, the first % stays and %2% is
        // replaced.
        QTest::newRow("percent signs that are no placeholder") << "100% off %0% %a% %%2%"
                                                               << "Ann;"
                                                               << "100% off %0% %a% %Ann";
        // Substitution is a single pass, so a value holding a placeholder is not expanded again.
        QTest::newRow("a value holding a placeholder") << "%2% %3%"
                                                       << "%3%;x;"
                                                       << "%3% x";
        // The closing % of %2% is used up, so the "3%" that follows is plain text.
        QTest::newRow("placeholders side by side") << "%2%3%"
                                                   << "A;B;"
                                                   << "A3%";
    }
    void personalize() {
        QFETCH(QString, message);
        QFETCH(QString, personal);
        QFETCH(QString, text);
        QCOMPARE(PersonalizeText(message, "380501112233", personal), text);
        // The free function and the reusable TPersonalizer must give the same text.
        QCOMPARE(TPersonalizer(message).Text("380501112233", personal), text);
    }

    // The first five recipients' texts; the longest over all of them, Unicode
    // when a value is; a message without placeholders is everybody's text.
    void preview() {
        QStringList phones, personal;
        for (int i = 1; i <= 7; ++i) {
            phones << QString("38050000000%1").arg(i);
            personal << QString("N%1;").arg(i);
        }
        // The seventh value is past the five shown recipients, but it still decides the longest
        // text.
        personal[6] = QString(200, u'z') + u';'; // the seventh, not shown, is longest
        TMessagePreview preview = BuildMessagePreview("Hi %2%", phones, personal);
        QCOMPARE(preview.recipients, 7);
        QCOMPARE(preview.phones, phones.mid(0, 5));
        QCOMPARE(preview.texts.first(), "Hi N1");
        // "Hi N1" is 5 characters, leaving 155 in a single 160-character part.
        QCOMPARE(preview.counts.first().Display(), "1/155");
        QCOMPARE(preview.longestAt, 6);
        // "Hi " plus 200 letters is 203 characters. Two parts of 153 hold 306, which leaves 103.
        QCOMPARE(preview.longest.Display(), "2/103");

        personal[3] = QStringLiteral("\u041e\u043b\u0435\u043d\u0430;"); // Cyrillic: 70 per part
        personal[6] = "N7;";
        // 66 letters plus the five-letter Cyrillic name make 71 characters, over 70, so the text
        // takes two parts of 67: 134 - 71 = 63.
        preview = BuildMessagePreview(QString(66, u'a') + "%2%", phones, personal);
        QCOMPARE(preview.longestAt, 3);
        QCOMPARE(preview.longest.Display(), "2/63");
        QCOMPARE(preview.counts.at(3).Display(), "2/63");

        preview = BuildMessagePreview("Plain\ntext", phones, {});
        // Even with no personal values, all five shown texts are the message as typed.
        QCOMPARE(preview.texts, QStringList(5, "Plain\ntext"));
        QCOMPARE(preview.longest.Display(), "1/149");
        QCOMPARE(preview.longestAt, 0);

        preview = BuildMessagePreview("Hi %2%", {}, {});
        QCOMPARE(preview.recipients, 0);
        // With no recipients, no text is longest, shown by -1.
        QCOMPARE(preview.longestAt, -1);
    }

    void longer_data() {
        QTest::addColumn<int>("aParts");
        QTest::addColumn<int>("aLeft");
        QTest::addColumn<bool>("aOverflow");
        QTest::addColumn<int>("bParts");
        QTest::addColumn<int>("bLeft");
        QTest::addColumn<bool>("longer");
        // Parts decide first. A tie goes to the count with fewer characters left, and an
        // overflowing count beats any that does not overflow.
        QTest::newRow("more parts") << 2 << 100 << false << 1 << 0 << true;
        QTest::newRow("fewer left") << 1 << 3 << false << 1 << 40 << true;
        QTest::newRow("the same") << 1 << 3 << false << 1 << 3 << false;
        QTest::newRow("overflow beats parts") << 8 << 150 << true << 7 << 0 << true;
    }
    void longer() {
        QFETCH(int, aParts);
        QFETCH(int, aLeft);
        QFETCH(bool, aOverflow);
        QFETCH(int, bParts);
        QFETCH(int, bLeft);
        QFETCH(bool, longer);
        // The second count never overflows here.
        QCOMPARE(LongerCount({aParts, aLeft, aOverflow}, {bParts, bLeft, false}), longer);
    }
};

QTEST_GUILESS_MAIN(TstMessagePreview)
#include "tst_messagepreview.moc"
