// Rules of the statistics view: delivery speed, phone search, totals, CSV cells.
#include "statisticsexport.h"
#include "statisticsrules.h"
#include "testhome.h"

#include <QTest>

class TstStatisticsRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void speed_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("speed");
        QTest::newRow("75 s") << "2026-03-01 10:00:00"
                              << "2026-03-01 10:01:15"
                              << "75";
        QTest::newRow("over midnight") << "2026-02-28 23:59:50"
                                       << "2026-03-01 00:00:05"
                                       << "15";
        QTest::newRow("not delivered") << "2026-03-01 10:00:00"
                                       << "0000-00-00 00:00:00"
                                       << "-";
        QTest::newRow("start unreadable") << "soon"
                                          << "2026-03-01 10:00:00"
                                          << "-";
        QTest::newRow("no such day") << "2026-02-30 10:00:00"
                                     << "2026-03-01 10:00:00"
                                     << "-";
        QTest::newRow("bad hour") << "2026-03-01 24:00:00"
                                  << "2026-03-01 10:00:00"
                                  << "-";
    }
    void speed() {
        QFETCH(QString, sent);
        QFETCH(QString, done);
        QFETCH(QString, speed);
        QCOMPARE(DeliverySpeed(sent, done), speed);
    }

    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits of a formatted phone") << "+38 (050) 123"
                                                     << "38050123";
        QTest::newRow("cut to 14") << "1234567890123456"
                                   << "12345678901234";
        QTest::newRow("blank stays") << "  "
                                     << "  ";
        QTest::newRow("letters only") << "abc"
                                      << "";
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(ReducePhoneSearch(typed), kept);
    }

    // Totals by status and the delivery curve agree with the rows.
    void totals() {
        TLstStatistics2 list;
        const QString delivered = DeliveryKindText(dkDelivered);
        list.AddRow({"1", "2026-03-01 10:00:00", "2026-03-01 10:00:30", delivered});
        list.AddRow({"2", "2026-03-01 10:00:00", "2026-03-01 10:10:00", delivered});
        list.AddRow({"3", "2026-03-01 10:00:00", "0000-00-00 00:00:00", DeliveryKindText(dkSent)});
        list.AddRow(
            {"4", "2026-03-01 10:00:00", "2026-03-01 10:00:40", DeliveryKindText(dkUndelivered)});
        list.AddRow({"5", "0000-00-00 00:00:00", "0000-00-00 00:00:00", "MYSTERY"});
        const TDeliveryTotals totals = CountDeliveryStatuses(list);
        QCOMPARE(totals.count[dkDelivered], 2);
        QCOMPARE(totals.count[dkSent], 1);
        QCOMPARE(totals.count[dkUndelivered], 1);
        QCOMPARE(totals.count[dkOther], 1);
        QCOMPARE(totals.Total(), list.Count());

        const QList<QPointF> curve = DeliveredOverTime(list, 11);
        QVERIFY(!curve.isEmpty());
        QCOMPARE(curve.last().x(), 10.0); // minutes to the last delivery
        QCOMPARE(curve.last().y(), 2.0);
        for (qsizetype i = 1; i < curve.size(); ++i)
            QVERIFY(curve.at(i).y() >= curve.at(i - 1).y());

        FillDeliverySpeeds(list);
        QCOMPARE(list.Speed, (QStringList{"30", "600", "-", "40", "-"}));
    }

    void csvCells_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "Hello"
                               << "Hello";
        QTest::newRow("separator") << "a;b"
                                   << "\"a;b\"";
        QTest::newRow("quote") << "say \"hi\""
                               << "\"say \"\"hi\"\"\"";
        QTest::newRow("line break") << "one\r\ntwo"
                                    << "\"one\r\ntwo\"";
        QTest::newRow("tab is plain in CSV") << "a\tb"
                                             << "a\tb";
    }
    void csvCells() {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(QuoteCell(cell, u';'), written);
        QCOMPARE(JoinCells({cell, "x"}, u';'), written + ";x");
    }
};

QTEST_GUILESS_MAIN(TstStatisticsRules)
#include "tst_statisticsrules.moc"
