/*
 * Checks CalcSmsParts on texts just below and above the part limits. Display shows "parts/left",
 * left being the characters still free in the last part, and overflow turns on past seven parts.
 * From the rows: a Latin part holds 160 alone or 153 when split, a Unicode part 70 or 67, and any
 * line break counts two.
 */
#include "service/smsparts.h"

#include <QTest>

class TstSmsParts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // shown is the expected Display() text, overflow the expected flag.
    void parts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("overflow");
        const QString cyr(1, QChar(u'ж'));
        QTest::newRow("empty") << QString() << "0/0" << false;
        QTest::newRow("latin 160") << QString(160, u'a') << "1/0" << false;
        // 161 Latin characters need two parts of 153: 306 - 161 = 145 left.
        QTest::newRow("latin 161") << QString(161, u'a') << "2/145" << false;
        // Seven parts hold 7 × 153 = 1071; one more gives eight parts, 1224 - 1072 = 152 left, and
        // overflow.
        QTest::newRow("latin 1071") << QString(1071, u'a') << "7/0" << false;
        QTest::newRow("latin 1072") << QString(1072, u'a') << "8/152" << true;
        // These eight characters keep the text Latin and count one each: 160 - 8 = 152.
        QTest::newRow("gsm extension chars are latin") << QString("[]{}~^|\\") << "1/152" << false;
        QTest::newRow("unicode 70") << cyr.repeated(70) << "1/0" << false;
        // 71 Unicode characters need two parts of 67: 134 - 71 = 63 left; 469 = 7 × 67 fills
        // seven.
        QTest::newRow("unicode 71") << cyr.repeated(71) << "2/63" << false;
        QTest::newRow("unicode 469") << cyr.repeated(469) << "7/0" << false;
        QTest::newRow("unicode 470") << cyr.repeated(470) << "8/66" << true;
        // One é makes all 160 characters Unicode: three parts of 67 hold 201, leaving 41.
        QTest::newRow("one accent makes unicode") << QString(159, u'a') + u'é' << "3/41" << false;
        // CR LF, LF alone and CR alone each count two, so all three texts count 6, leaving 154.
        QTest::newRow("line break counts two") << QString("ab\r\ncd") << "1/154" << false;
        // An editor holds a line break as LF; it goes out as CR LF.
        QTest::newRow("editor line break counts two") << QString("ab\ncd") << "1/154" << false;
        QTest::newRow("lone CR counts two") << QString("ab\rcd") << "1/154" << false;
        // 159 letters plus a break count 161, spilling into a second part: 306 - 161 = 145.
        QTest::newRow("line break over one part") << QString(159, u'a') + u'\n' << "2/145" << false;
        // 1070 + 2 = 1072, one over the 1071 of seven parts.
        QTest::newRow("line break over the limit")
            << QString(1070, u'a') + u'\n' << "8/152" << true;
    }
    void parts() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, overflow);
        const TSmsCount count = CalcSmsParts(text);
        QCOMPARE(count.Display(), shown);
        QCOMPARE(count.overflow, overflow);
    }
};

QTEST_GUILESS_MAIN(TstSmsParts)
#include "tst_smsparts.moc"
