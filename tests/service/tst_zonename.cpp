// Captions of times name the zone they are shown in wherever the account's
// zone and the computer's differ.
#include "service/records.h"
#include "service/zonename.h"

#include <QTest>

#include <optional>

// Checks that ZonedCaption adds the zone a time is shown in, as a city and a UTC offset, to a
// caption only when that zone's offset differs from the account's or the computer's, and that the
// account's zone follows the shared TimeZones list. The metatype declarations let QTest columns
// hold TShownZone and its optional. captions runs once per row of captions_data, and each row's
// values follow the column order. Offsets are in minutes, so 330 prints as UTC+5:30.
Q_DECLARE_METATYPE(TShownZone)
Q_DECLARE_METATYPE(std::optional<TShownZone>)

class TstZoneName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captions_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<TShownZone>("shown");
        QTest::addColumn<std::optional<TShownZone>>("account");
        // The computer's offset from UTC, in minutes.
        QTest::addColumn<int>("computer");
        QTest::addColumn<QString>("expected");
        const TShownZone kyiv{"Europe/Kyiv", 120};
        QTest::newRow("same zone") << "Date" << kyiv << std::optional(kyiv) << 120 << "Date";
        // Kyiv and Helsinki are both 120 minutes east, so they count as one zone and no suffix is
        // added.
        QTest::newRow("same offset, other city")
            << "Date" << kyiv << std::optional(TShownZone{"Europe/Helsinki", 120}) << 120 << "Date";
        QTest::newRow("account's zone, computer elsewhere")
            << "Date" << kyiv << std::optional(kyiv) << 0 << "Date (Kyiv, UTC+2)";
        QTest::newRow("computer's zone, account elsewhere")
            << "Sent" << TShownZone{"America/New_York", -300} << std::optional(kyiv) << -300
            << "Sent (New York, UTC-5)";
        QTest::newRow("half-hour offset")
            << "Date" << TShownZone{"Asia/Kolkata", 330}
            << std::optional(TShownZone{"Asia/Kolkata", 330}) << 0 << "Date (Kolkata, UTC+5:30)";
        QTest::newRow("west of UTC, half hour")
            << "Date" << TShownZone{"America/St_Johns", -210}
            << std::optional(TShownZone{"America/St_Johns", -210}) << 60
            << "Date (St Johns, UTC-3:30)";
        QTest::newRow("times in neither zone")
            << "Date" << TShownZone{"Asia/Kolkata", 330} << std::optional(kyiv) << 120
            << "Date (Kolkata, UTC+5:30)";
        QTest::newRow("unknown account zone: times at UTC")
            << "Date" << TShownZone{} << std::optional<TShownZone>() << 0 << "Date (UTC)";
        QTest::newRow("unknown account zone, computer's zone shown")
            << "Sent" << kyiv << std::optional<TShownZone>() << 120 << "Sent (Kyiv, UTC+2)";
        // The suffix goes before a trailing colon rather than after it.
        QTest::newRow("a label keeps its colon")
            << "Start time:" << kyiv << std::optional(kyiv) << 0 << "Start time (Kyiv, UTC+2):";
        QTest::newRow("an id without a city")
            << "Date" << TShownZone{"Etc/GMT-3", 180} << std::optional(TShownZone{"Etc/GMT-3", 180})
            << 0 << "Date (UTC+3)";
    }
    void captions() {
        QFETCH(QString, caption);
        QFETCH(TShownZone, shown);
        QFETCH(std::optional<TShownZone>, account);
        QFETCH(int, computer);
        QFETCH(QString, expected);
        QCOMPARE(ZonedCaption(caption, shown, account, computer), expected);
    }

    // The account's zone counts as known once the service's list holds it;
    // until then service times stay at UTC and that is what is named.
    void accountZone() {
        // TimeZones is shared, so it is emptied first so that nothing other tests left there can
        // count as known.
        TimeZones.Clear();
        TimeZones.UserZone.clear();
        TimeZones.UserOffset = 0;
        QVERIFY(!KnownAccountZone());
        QCOMPARE(ShownAccountZone(), TShownZone{});
        // A zone name missing from the list still counts as unknown.
        TimeZones.UserZone = "Error";
        QVERIFY(!KnownAccountZone());
        // The list gives offsets in seconds: 19800 / 60 = 330 minutes.
        TimeZones.AddRow({"Asia/Kolkata", "19800", "Kolkata", "(GMT +05:30) Kolkata"});
        TimeZones.SetUserZone("Asia/Kolkata");
        QCOMPARE(KnownAccountZone(), std::optional(TShownZone{"Asia/Kolkata", 330}));
        QCOMPARE(ShownAccountZone(), (TShownZone{"Asia/Kolkata", 330}));
    }
};

QTEST_GUILESS_MAIN(TstZoneName)
#include "tst_zonename.moc"
