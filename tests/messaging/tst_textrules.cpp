/*
 * Checks the text helpers used by the messaging views by calling them directly with fixed inputs
 * and table rows. The areas covered are SMS counter captions, the key guards around the
 * 1072-character limit, Russian and Ukrainian transliteration, sender and control-number
 * filtering, and the unsubscribe line. No widgets or files are involved.
 */
#include "messaging/textrules.h"

#include <QTest>

class TstTextRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionsAndGuards() {
        // Three characters leave 157 of a 160-character part, so the tab counts as one character
        // here; an empty template shows 0/0 rather than 1/160.
        QCOMPARE(ProCounterCaption("a\tb"), QString("SMS text (1/157):"));
        QCOMPARE(TemplateCounterCaption(""), QString("SMS text (0/0)"));
        // 1072 characters is the full limit and 1071 is one below it, the same boundary the
        // template editor's OK button uses.
        const QString full(1072, u'a');
        const QString edge(1071, u'a');
        // Both guards refuse a line break whatever the length.
        QVERIFY(!ProKeyAllowed("ab", u'\n'));
        QVERIFY(!LiteKeyAllowed("ab", u'\n'));
        // At the full limit the Pro guard still lets a comma through but refuses a letter or a
        // blank.
        QVERIFY(!ProKeyAllowed(full, u'x'));
        QVERIFY(!ProKeyAllowed(full, u' '));
        QVERIFY(ProKeyAllowed(full, u','));
        QVERIFY(ProKeyAllowed(edge, u'x')); // not yet over
        // One below the limit the Lite guard is stricter than Pro: letters and digits are refused,
        // and only the blank passes.
        QVERIFY(!LiteKeyAllowed(edge, u'x'));
        QVERIFY(!LiteKeyAllowed(edge, u'7'));
        QVERIFY(LiteKeyAllowed(edge, u' '));
        // A line break takes two of the characters left.
        const QString broken = QString(1069, u'a') + u'\n';
        QVERIFY(!LiteKeyAllowed(broken, u'x'));
        QVERIFY(!ProKeyAllowed(broken + u'x', u'y'));
    }

    void translit_data() {
        QTest::addColumn<bool>("ukrainian");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("latin");
        // Each row picks the Russian or Ukrainian table; characters outside the table, such as
        // Latin letters, digits and punctuation, pass through unchanged.
        QTest::newRow("ru hard sign, yo") << false << "Съёмка"
                                          << "S'yomka";
        QTest::newRow("ru capitals") << false << "ЩУКА Ь"
                                     << "ShchUKA '";
        QTest::newRow("ru keeps others") << false << "Привет, world 1!"
                                         << "Privet, world 1!";
        QTest::newRow("ua zgh") << true << "Згорани"
                                << "Zghorany";
        QTest::newRow("ua ZGH") << true << "ЗГ"
                                << "ZGH";
        // The zgh form needs both letters in the same case; with mixed case each letter is mapped
        // on its own.
        QTest::newRow("ua zG not special") << true << "зГ"
                                           << "zH";
        QTest::newRow("ua word start forms") << true << "Юля їде"
                                             << "Yulia yide";
        // The word-start forms apply only at the start of the text or after a blank, so a hyphen
        // does not count and the middle forms are used.
        QTest::newRow("ua only blank starts a word") << true << "ж-їя"
                                                     << "zh-iia";
        // The soft sign and the ASCII apostrophe vanish, while the other apostrophe character is
        // kept as it is.
        QTest::newRow("ua soft sign and apostrophe go") << true << "мʼясо сім'я Ьь"
                                                        << "mʼiaso simia ";
        QTest::newRow("ua z last") << true << "з"
                                   << "z";
        // Text of blanks alone transliterates to an empty string.
        QTest::newRow("ua blank only") << true << "   "
                                       << "";
    }
    // A table row names the table, so one slot covers both languages.
    void translit() {
        QFETCH(bool, ukrainian);
        QFETCH(QString, text);
        QFETCH(QString, latin);
        QCOMPARE(ukrainian ? TranslitUkrainian(text) : TranslitRussian(text), latin);
    }

    void sender_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filtered");
        QTest::addColumn<bool>("valid");
        // FilterSender drops characters it does not allow and cuts the result to 11 characters:
        // here the first 11 kept characters give "My Shop 1 b", while CheckSender still refuses
        // the original text.
        QTest::newRow("punctuation dropped") << "My Shop #1 (best)"
                                             << "My Shop 1 b" << false;
        QTest::newRow("cyrillic dropped") << "Инфо"
                                          << "" << false;
        QTest::newRow("blank only") << "   "
                                    << "" << false;
        // Leading blanks are neither trimmed nor refused.
        QTest::newRow("leading blanks stay") << "  ab"
                                             << "  ab" << true;
        // A numeric sender is valid with up to 14 digits, with or without a plus, although the
        // filtered form keeps only the first 11 digits.
        QTest::newRow("plus 12 digits") << "+380671234567"
                                        << "38067123456" << true;
        QTest::newRow("14 digits") << "12345678901234"
                                   << "12345678901" << true;
        QTest::newRow("15 digits") << "123456789012345"
                                   << "12345678901" << false;
        QTest::newRow("plus 14 digits") << "+12345678901234"
                                        << "12345678901" << true;
        // An alphanumeric sender of 11 characters may use an underscore and a hyphen; 13
        // characters are too long, and a dot survives the filter but not the check.
        QTest::newRow("alnum 11") << "Shop_Name-1"
                                  << "Shop_Name-1" << true;
        QTest::newRow("alnum 13") << "ShopNameLong1"
                                  << "ShopNameLon" << false;
        // A plus sign counts only in front of digits.
        QTest::newRow("plus letters") << "+Shop"
                                      << "Shop" << false;
        QTest::newRow("plus alone") << "+"
                                    << "" << false;
        QTest::newRow("dot not valid") << "a.b"
                                       << "a.b" << false;
    }
    void sender() {
        QFETCH(QString, text);
        QFETCH(QString, filtered);
        QFETCH(bool, valid);
        QCOMPARE(FilterSender(text), filtered);
        // Both helpers are given the raw text, so validity is judged on the input and not on the
        // filtered result.
        QCOMPARE(CheckSender(text), valid);
    }

    void controlNumber() {
        // Digits, parentheses and hyphens are kept, while the plus and inner blanks go.
        QCOMPARE(FilterControlNumber("+38 (050) 123-45-67"), QString("38(050)123-45-67"));
        // The result is cut to 15 characters.
        QCOMPARE(FilterControlNumber("1234567890123456789-()"), QString("123456789012345"));
        // Text of blanks only comes back as it was.
        QCOMPARE(FilterControlNumber("  "), QString("  "));
        // TranslitFor matches the language name without regard to case; an unknown language turns
        // transliteration off.
        QCOMPARE(TranslitFor("ukrainian"), TTranslit::Ukrainian);
        QCOMPARE(TranslitFor("English"), TTranslit::None);
    }

    void unsubscribe() {
        const QString line = UnsubscribeLine();
        // The line is appended after CR LF, or stands alone when the text is empty.
        QCOMPARE(AddUnsubscribeLine("Hi"), "Hi\r\n" + line);
        QCOMPARE(AddUnsubscribeLine(""), line);
        // Every copy of the line is removed, even one glued to text, while the CR LF before it
        // stays, giving "Hi\r\n\r\nBye".
        QCOMPARE(RemoveUnsubscribeLine("Hi\r\n" + line + "\r\nBye" + line),
                 QString("Hi\r\n\r\nBye"));
    }
};

QTEST_GUILESS_MAIN(TstTextRules)
#include "tst_textrules.moc"
