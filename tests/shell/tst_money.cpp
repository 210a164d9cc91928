// Money as the views show it.
#include "core/veluralng.h"
#include "service/money.h"
#include "testhome.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

class TstMoney : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        QFile file(m_folder.filePath("Test.vlng"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Currency]\nUSD=$\nEUR=\xe2\x82\xac\n");
        file.close();
        LangFileName = file.fileName();
    }

    void formatMoney_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount"); // < 0: the text comes back unchanged
        QTest::addColumn<QString>("sign");  // empty: the amount alone, no blank after it
        QTest::newRow("comma") << "12,5 USD" << 12.5 << "$";
        QTest::newRow("point") << "0.021 EUR" << 0.02 << QStringLiteral("\u20AC");
        QTest::newRow("no grouping") << "1234567.5 USD" << 1234567.5 << "$";
        QTest::newRow("code without sign") << "3 GBP" << 3.0 << "GBP";
        QTest::newRow("currency trimmed") << "3  USD " << 3.0 << "$";
        QTest::newRow("amount unreadable") << "abc USD" << 0.0 << "$";
        QTest::newRow("no blank") << "12.5USD" << -1.0 << "";
        QTest::newRow("no amount") << " USD" << -1.0 << "";
        QTest::newRow("no currency") << "12.5000 " << 12.5 << "";
        QTest::newRow("amount alone") << "12,5" << 12.5 << "";
        QTest::newRow("word alone") << "abc " << -1.0 << "";
    }
    void formatMoney() {
        QFETCH(QString, text);
        QFETCH(double, amount);
        QFETCH(QString, sign);
        QLocale locale = QLocale::system();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        const QString shown = locale.toString(amount, 'f', 2);
        const QString expected = amount < 0 ? text : sign.isEmpty() ? shown : shown + u' ' + sign;
        QCOMPARE(FormatMoney(text), expected);
    }

    // A cost keeps the decimals it was written with, two to four, without
    // zeros past the second, so an amount reads the same wherever it is shown.
    void formatPrice_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("decimals");
        QTest::newRow("three") << "0.021 USD" << 0.021 << 3;
        QTest::newRow("comma, four") << "0,0125 USD" << 0.0125 << 4;
        QTest::newRow("more than four") << "0.123456 USD" << 0.1235 << 4;
        QTest::newRow("whole") << "3 USD" << 3.0 << 2;
        QTest::newRow("one") << "0.5 USD" << 0.5 << 2;
        QTest::newRow("trailing zero") << "0.3650 USD" << 0.365 << 3;
        QTest::newRow("zeros to two") << "12.5000 USD" << 12.5 << 2;
    }
    void formatPrice() {
        QFETCH(QString, text);
        QFETCH(double, amount);
        QFETCH(int, decimals);
        QLocale locale = QLocale::system();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        QCOMPARE(FormatPrice(text), locale.toString(amount, 'f', decimals) + " $");
        // An amount added up from the same prices reads the same.
        QCOMPARE(FormatCost(ReadServiceNumber(text.section(u' ', 0, 0)), "USD"), FormatPrice(text));
    }

    // A half at the fifth decimal rounds up however the amount was reached:
    // written, added up or multiplied from the same prices.
    void halfRoundsUpEveryWay_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("written") << 0.07885 << "0.0789";
        QTest::newRow("added up") << 0.0788 + 0.00005 << "0.0789";
        QTest::newRow("count times rate") << 3 * 0.02628333333333333 << "0.0789";
        QTest::newRow("parts added") << 0.02625 + 0.02625 + 0.02625 << "0.0788";
        QTest::newRow("below the half") << 0.078849 << "0.0788";
        QTest::newRow("negative") << -(0.0788 + 0.00005) << "-0.0789";
    }
    void halfRoundsUpEveryWay() {
        QFETCH(double, amount);
        QFETCH(QString, shown);
        QCOMPARE(ShortAmount(amount), shown);
    }
};

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
