/*
 * Checks two phone-text helpers through data rows. For IsValidPhone, the rows expect 8 to 14
 * digits with an optional plus, with blanks, brackets, dashes or an inner plus accepted between
 * them. For FitColumns, the rows expect a ';'-separated row padded or cut to exactly n fields,
 * each ending in ';'.
 */
#include "core/phonetext.h"

#include <QTest>

class TstPhoneText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The 7/8 and 14/15 digit boundaries are tested with and without '+', showing the plus is not
    // counted. Dots and Arabic-Indic digits make a number invalid.
    void valid_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("valid");
        QTest::newRow("8 digits") << "12345678" << true;
        QTest::newRow("7 digits") << "1234567" << false;
        QTest::newRow("plus 7") << "+1234567" << false;
        QTest::newRow("plus 8") << "+12345678" << true;
        QTest::newRow("14 digits") << "12345678901234" << true;
        QTest::newRow("15 digits") << "123456789012345" << false;
        QTest::newRow("formatted") << "+44 (20) 3239-7742" << true;
        QTest::newRow("inner plus") << "12+345678" << true;
        QTest::newRow("blanks") << "123 456 789" << true;
        QTest::newRow("dots") << "12.345.678" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("arabic digits") << "١٢٣٤٥٦٧٨" << false;
    }
    void valid() {
        QFETCH(QString, phone);
        QFETCH(bool, valid);
        QCOMPARE(IsValidPhone(phone), valid);
    }

    // '1;;3' with n 3 gives '1;;3;', keeping the inner empty field. An empty row with 2 gives
    // ';;', and '1;2;3;4;' with 2 is cut to '1;2;'.
    void fields_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("pad") << "17077098405;Ann" << 3 << "17077098405;Ann;;";
        QTest::newRow("cut") << "1;2;3;4;" << 2 << "1;2;";
        QTest::newRow("empty row") << "" << 2 << ";;";
        QTest::newRow("inner empty field") << "1;;3" << 3 << "1;;3;";
    }
    void fields() {
        QFETCH(QString, row);
        QFETCH(int, n);
        QFETCH(QString, fitted);
        QCOMPARE(FitColumns(row, n), fitted);
    }
};

QTEST_GUILESS_MAIN(TstPhoneText)
#include "tst_phonetext.moc"
