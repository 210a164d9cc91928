// Rules the book views share: the search and phone fields, the lines of a text.
#include "addressbooks/views/bookviewkit.h"

#include <QTest>

// Each row of fields_data is checked against both SearchDigits and TypedPhoneText, so one typed
// text shows how the search field and the phone field filter it differently.
class TstBookViewKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fields_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("phone");
        // The search keeps digits only, while the phone text drops the "+" but keeps the blank.
        QTest::newRow("plus and blanks") << "+7 900"
                                         << "7900"
                                         << "7 900";
        QTest::newRow("brackets and dash") << "+7 (900) 123-45-67"
                                           << "79001234567"
                                           << "7 (900) 123-45-67";
        QTest::newRow("dash only between digits") << "9-0"
                                                  << "90"
                                                  << "9-0";
        // The 18 digits typed are cut to the first 14 in both fields.
        QTest::newRow("fourteen digits at most") << "123456789012345678"
                                                 << "12345678901234"
                                                 << "12345678901234";
        QTest::newRow("letters dropped") << "38a0b6"
                                         << "3806"
                                         << "3806";
        // Blanks alone come back unchanged in both fields, although the search drops blanks that
        // stand beside digits.
        QTest::newRow("blank stays") << "  "
                                     << "  "
                                     << "  ";
        // Only ASCII digits count, so the Arabic-Indic digit is dropped.
        QTest::newRow("non-ASCII digits dropped") << "٣8"
                                                  << "8"
                                                  << "8";
    }
    void fields() {
        QFETCH(QString, typed);
        QFETCH(QString, search);
        QFETCH(QString, phone);
        QCOMPARE(SearchDigits(typed), search);
        QCOMPARE(TypedPhoneText(typed), phone);
    }

    void textLines() {
        // CRLF, a lone CR and LF each end a line, and a final line break adds no empty line.
        QCOMPARE(TextLines("a\r\nb\rc\n"), (QStringList{"a", "b", "c"}));
        QCOMPARE(TextLines("a\n\nb"), (QStringList{"a", "", "b"}));
        // Empty text gives no lines at all, not a single empty line.
        QCOMPARE(TextLines(""), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TstBookViewKit)
#include "tst_bookviewkit.moc"
