// Rules of the statistics view: delivery speed, phone search, totals, CSV cells.
#include "service/money.h"
#include "statistics/statisticsexport.h"
#include "statistics/statisticsrules.h"
#include "testhome.h"

#include <QTest>

// Each slot ending in _data adds named rows of columns, and QtTest runs the slot of the same name
// without the suffix once per row, with QFETCH reading that row's values.
class TstStatisticsRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every other slot, so whatever UseScratchHome sets up is in place for all
    // the cases below.
    void initTestCase() { UseScratchHome(); }

    // Speed is whole seconds from sent to done, as text. "-" comes back whenever either stamp is
    // not a real date and time: the all-zero unset stamp, a word, 30 February or hour 24.
    void speed_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("speed");
        QTest::newRow("75 s") << "2026-03-01 10:00:00"
                              << "2026-03-01 10:01:15"
                              << "75";
        // Crossing midnight into a new month still works: 10 s to midnight plus 5 s after gives
        // 15.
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
        // The check compares strings, so the speed must be bare digits, with no fraction or unit.
        QCOMPARE(DeliverySpeed(sent, done), speed);
    }

    // The search keeps only digits, at most 14 of them. "+38 (050) 123" keeps 3, 8, 0, 5, 0, 1, 2,
    // 3, which gives "38050123". Sixteen digits lose the last two.
    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits of a formatted phone") << "+38 (050) 123"
                                                     << "38050123";
        QTest::newRow("cut to 14") << "1234567890123456"
                                   << "12345678901234";
        // Input that is only spaces comes back as typed. Letters alone reduce to an empty string.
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
        // There are five rows: two delivered, one sent with an unset done time, one undelivered
        // and one with an unknown status. The unknown one must land in dkOther so that Total()
        // still equals Count().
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

        // The last point is x 600, y 2. Only the two delivered rows count, and the later one
        // arrived at 10:10:00, ten minutes after sending. The undelivered row's 40 s does not
        // raise y.
        const QList<QPointF> curve = DeliveredOverTime(list, 11);
        QVERIFY(!curve.isEmpty());
        QCOMPARE(curve.last().x(), 600.0); // seconds to the last delivery
        QCOMPARE(curve.last().y(), 2.0);
        // Across the whole curve, y may never fall from one point to the next.
        for (qsizetype i = 1; i < curve.size(); ++i)
            QVERIFY(curve.at(i).y() >= curve.at(i - 1).y());

        // FillDeliverySpeeds fills list.Speed in row order, with the same results as
        // DeliverySpeed. The undelivered row still gets 40, so the speed does not depend on
        // status.
        FillDeliverySpeeds(list);
        QCOMPARE(list.Speed, (QStringList{"30", "600", "-", "40", "-"}));
    }

    // One label per campaign, none twice: the whole name (wrapped, escaped)
    // over its start to the minute; equal ones get their seconds, then a number.
    void chartLabels_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("labels");
        // day1 and day2 share the minute and differ only by the day, so the second row tells
        // same-named campaigns apart by date alone.
        const QString day1 = "2026-03-01 10:00:00", day2 = "2026-03-02 10:00:00";
        QTest::newRow("different names")
            << QStringList{"Club", "Night"} << QStringList{day1, day1}
            << QStringList{"Club<br>2026-03-01<br>10:00", "Night<br>2026-03-01<br>10:00"};
        QTest::newRow("same name, two days")
            << QStringList{"Mailing", "Club", "Mailing"} << QStringList{day1, day1, day2}
            << QStringList{"Mailing<br>2026-03-01<br>10:00", "Club<br>2026-03-01<br>10:00",
                           "Mailing<br>2026-03-02<br>10:00"};
        // Two runs with the same name in the same minute both get seconds added, 10:00:00 and
        // 10:00:30.
        QTest::newRow("same minute")
            << QStringList{"Mailing", "Mailing"} << QStringList{day1, "2026-03-01 10:00:30"}
            << QStringList{"Mailing<br>2026-03-01<br>10:00:00",
                           "Mailing<br>2026-03-01<br>10:00:30"};
        // When name and second are both equal, the first label stays as it is and the later ones
        // gain " #2", " #3" in row order.
        QTest::newRow("same moment")
            << QStringList{"Mailing", "Mailing", "Mailing"} << QStringList{day1, day1, day1}
            << QStringList{"Mailing<br>2026-03-01<br>10:00:00",
                           "Mailing<br>2026-03-01<br>10:00:00 #2",
                           "Mailing<br>2026-03-01<br>10:00:00 #3"};
        // The width is 16. "Spring sale in Lviv" has 19 characters, so it breaks after "Spring
        // sale in" (14), the longest run of whole words that fits.
        QTest::newRow("long names whole")
            << QStringList{"Spring sale in Lviv", "Spring sale in Odesa"} << QStringList{day1, day1}
            << QStringList{"Spring sale in<br>Lviv<br>2026-03-01<br>10:00",
                           "Spring sale in<br>Odesa<br>2026-03-01<br>10:00"};
        // A name gets at most three lines, and the third ends in U+2026. A word longer than the
        // width is cut into 16-character pieces, "Supercalifragili" then "sticexpialidocio".
        QTest::newRow("past three lines, and a long word")
            << QStringList{"Spring sale in Kyiv and Lviv for members of the club",
                           "Supercalifragilisticexpialidocious"}
            << QStringList{day1, day1}
            << QStringList{
                   "Spring sale in<br>Kyiv and Lviv<br>for members of\u2026<br>2026-03-01<br>10:00",
                   "Supercalifragili<br>sticexpialidocio<br>us<br>2026-03-01<br>10:00"};
        // "&", "<" and ">" become HTML entities. An all-zero start adds no date or time lines.
        QTest::newRow("markup is text, no start")
            << QStringList{"Tom & Jerry <VIP>"} << QStringList{"0000-00-00 00:00:00"}
            << QStringList{"Tom &amp; Jerry<br>&lt;VIP&gt;"};
    }
    void chartLabels() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, dates);
        QFETCH(QStringList, labels);
        // Every row above uses a wrap width of 16.
        QCOMPARE(CampaignChartLabels(names, dates, 16), labels);
    }

    // A count under a fiftieth of the largest would be a bar of a pixel or two.
    void chartLogScale_data() {
        // Log scale is used only when a nonzero count is under a fiftieth of the largest. In {100,
        // 60, 2}, 2 equals 100/50 exactly, so the scale stays linear. In {10000, 9000, 3, 1}, 3 is
        // under 200, so it turns log. Zeros and an empty list stay linear.
        QTest::addColumn<QList<qint64>>("values");
        QTest::addColumn<bool>("log");
        QTest::newRow("none") << QList<qint64>{} << false;
        QTest::newRow("zeros and one count") << QList<qint64>{0, 0, 5000} << false;
        QTest::newRow("close") << QList<qint64>{100, 60, 2} << false;
        QTest::newRow("far apart") << QList<qint64>{10000, 9000, 3, 1} << true;
    }
    void chartLogScale() {
        QFETCH(QList<qint64>, values);
        QFETCH(bool, log);
        QCOMPARE(CampaignChartLogScale(values), log);
    }

    // Axes in whole steps: the labels never repeat ("0 0 1 1").
    void wholeAxis_data() {
        // Max is top rounded up to a multiple of step: 7 gives step 2 and max 8, 37 gives 10 and
        // 40, 249 gives 50 and 250. A top of 0 still gets step 1 and max 1, so the axis never has
        // zero height.
        QTest::addColumn<double>("top");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<qint64>("max");
        QTest::newRow("nothing") << 0.0 << qint64(1) << qint64(1);
        QTest::newRow("one and a half") << 1.5 << qint64(1) << qint64(2);
        QTest::newRow("four") << 4.0 << qint64(1) << qint64(4);
        QTest::newRow("seven") << 7.0 << qint64(2) << qint64(8);
        QTest::newRow("37") << 37.0 << qint64(10) << qint64(40);
        QTest::newRow("249") << 249.0 << qint64(50) << qint64(250);
        QTest::newRow("a million") << 1e6 << qint64(200000) << qint64(1000000);
    }
    void wholeAxis() {
        QFETCH(double, top);
        QFETCH(qint64, step);
        QFETCH(qint64, max);
        const TWholeAxis axis = WholeAxis(top);
        QCOMPARE(axis.step, step);
        QCOMPARE(axis.max, max);
        // Every row must keep Ticks() at six or fewer, which bounds how small the step can be for
        // a given max.
        QVERIFY(axis.Ticks() <= 6);
    }

    // The unit grows with the span. 600 s is ten minutes, shown in steps of 2. 2220 s is 37
    // minutes, rounded up to 40. 18000 s is five hours, and 259200 s is three days.
    void timeAxis_data() {
        QTest::addColumn<double>("span");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<qint64>("max");
        QTest::newRow("half a minute") << 30.0 << "seconds" << qint64(10) << qint64(30);
        QTest::newRow("90 seconds") << 90.0 << "seconds" << qint64(20) << qint64(100);
        QTest::newRow("ten minutes") << 600.0 << "minutes" << qint64(2) << qint64(10);
        QTest::newRow("37 minutes") << 2220.0 << "minutes" << qint64(10) << qint64(40);
        QTest::newRow("five hours") << 18000.0 << "hours" << qint64(1) << qint64(5);
        QTest::newRow("three days") << 259200.0 << "days" << qint64(1) << qint64(3);
    }
    void timeAxis() {
        QFETCH(double, span);
        QFETCH(QString, unit);
        QFETCH(qint64, step);
        QFETCH(qint64, max);
        const TTimeAxis time = TimeAxisFor(span);
        QCOMPARE(time.unit, unit);
        QCOMPARE(time.axis.step, step);
        QCOMPARE(time.axis.max, max);
        // Max times the seconds in one unit must cover the whole span: 40 × 60 = 2400 ≥ 2220.
        QVERIFY(double(time.axis.max * time.unitSeconds) >= span);
    }

    // PeriodDays returns the first and last day, both included. Last month seen from 31 January
    // 2027 is December 2026. Seen from 31 March 2028 it ends on the 29th, since 2028 is a leap
    // year. All time gives two null QDates.
    void periods_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("this month") << int(TPeriod::ThisMonth) << QDate(2026, 2, 14)
                                    << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        QTest::newRow("last month over a year") << int(TPeriod::LastMonth) << QDate(2027, 1, 31)
                                                << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        QTest::newRow("last month, leap February") << int(TPeriod::LastMonth) << QDate(2028, 3, 31)
                                                   << QDate(2028, 2, 1) << QDate(2028, 2, 29);
        QTest::newRow("all time") << int(TPeriod::All) << QDate(2026, 2, 14) << QDate() << QDate();
    }
    void periods() {
        QFETCH(int, period);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const auto days = PeriodDays(TPeriod(period), today);
        QCOMPARE(days.first, from);
        QCOMPARE(days.second, to);
    }

    // The period (both days included) and the sender (any case) filter the
    // campaigns; pages are wanted until one older than the period is loaded.
    void filterAndTotals() {
        TLstStatistics all;
        const QString twoParts(200, u'x');
        // Sent and delivered are 10/9, "4"/"3" in quotes, 1/1 and 0/0, summing to 15 and 13, so
        // quoted counts are read as numbers.
        all.AddRow({"1", "Shop", "Hi", "Posted", "2026-03-31 23:59:59", "", "0.365", "USD", "10",
                    "9", "A"});
        // The cost "1,5" is read as 1.5, so USD adds up to 0.365 + 1.5 = 1.865. The 200-character
        // text counts two parts per message: 10 + 4×2 + 1 + 0 = 19.
        all.AddRow({"2", "INFO", twoParts, "Posted", "2026-03-01 00:00:00", "", "1,5", "USD",
                    "\"4\"", "\"3\"", "B"});
        all.AddRow(
            {"3", "Info", "Hi", "Posted", "2026-02-28 12:00:00", "", "2", "EUR", "1", "1", "C"});
        // Row 4 has no start and no cost. It still counts among the four campaigns, but no date
        // filter passes it.
        all.AddRow({"4", "Shop", "Hi", "Queue", "0000-00-00 00:00:00", "", "", "", "0", "0", "D"});
        const auto ids = [](const TLstStatistics& list) { return list.ID; };

        TCampaignFilter march;
        march.from = QDate(2026, 3, 1);
        march.to = QDate(2026, 3, 31);
        QVERIFY(march.Active());
        // Both ends of the range are included: 23:59:59 on the 31st and 00:00:00 on the 1st both
        // pass.
        QCOMPARE(ids(FilterCampaigns(all, march)), (QStringList{"1", "2"}));
        TCampaignFilter info;
        info.sender = "info";
        // The sender match ignores case, so "info" matches both "INFO" and "Info".
        QCOMPARE(ids(FilterCampaigns(all, info)), (QStringList{"2", "3"}));
        info.from = march.from;
        QCOMPARE(ids(FilterCampaigns(all, info)), (QStringList{"2"}));
        QVERIFY(!TCampaignFilter().Active());

        TLstStatistics loaded;
        loaded.AddRow({"1", "Shop", "Hi", "Posted", "2026-03-31 23:59:59"});
        // The only row loaded is from 31 March, not older than the 1st, so more pages may still
        // hold matches.
        QVERIFY(FilterWantsMore(loaded, march)); // the 31st: older ones may still pass
        QVERIFY(!FilterWantsMore(loaded, TCampaignFilter()));
        loaded.AddRow({"3", "Info", "Hi", "Posted", "2026-02-28 12:00:00"});
        QVERIFY(!FilterWantsMore(loaded, march)); // February: the rest is older
        TCampaignFilter shop;
        shop.sender = "Shop";
        // A filter with only a sender has no start day, so every page is wanted.
        QVERIFY(FilterWantsMore(loaded, shop)); // no start: every page

        const TCampaignTotals totals = CampaignTotals(all);
        QCOMPARE(totals.campaigns, 4);
        QCOMPARE(totals.sent, 15);
        QCOMPARE(totals.delivered, 13);
        QCOMPARE(totals.parts, 10 + 4 * 2 + 1);
        QCOMPARE(totals.cost.value("USD"), 1.865);
        // The two currencies are joined with " + ", EUR first here, each formatted by FormatCost.
        QCOMPARE(totals.CostText(), FormatCost(2, "EUR") + " + " + FormatCost(1.865, "USD"));
        QCOMPARE(CampaignListFooter(totals),
                 "Total 4, sent 15, delivered 13, parts 19, cost " + totals.CostText());
        // The first cell holds the count and parts, and the third holds the period as "from - to".
        // Sent, delivered and cost sit under their own columns.
        QCOMPARE(CampaignTotalsRow(totals, march),
                 (QStringList{"Total 4, parts 19", "", "2026-03-01 - 2026-03-31", "", "15", "13",
                              totals.CostText(), ""}));
        const QList<QStringList> sheet = CampaignTotalsSheet(totals, info);
        // The totals sheet opens with the campaign count and ends with the sender filter as it was
        // typed.
        QCOMPARE(sheet.first(), (QStringList{"Campaigns", "4"}));
        QCOMPARE(sheet.last(), (QStringList{"Sender:", "info"}));
    }

    // A cell gets quotes only when it holds the separator, a quote or a line break, and inner
    // quotes are doubled. With ';' as the separator, a tab stays bare.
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
        // JoinCells quotes each cell the same way, then joins them with the separator.
        QCOMPARE(JoinCells({cell, "x"}, u';'), written + ";x");
    }
};

// The entry point runs the tests without a GUI application. The moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TstStatisticsRules)
#include "tst_statisticsrules.moc"
