/*
 * Tests the send-type catalogue and the operator list. TSendTypeList holds routes per country,
 * each with a Selected flag. It turns the selection into a JSON option mapping country to route id
 * and applies such an option back, and ChooseRoute switches a country's route. RouteNameFor looks
 * routes up through the global SendTypeList, set only while a TSendTypeListOwner exists. Staleness
 * is measured from SendTypeListLoaded, and TOperatorsList merges lines of the same country and
 * operator.
 */
#include "service/sendtypes.h"
#include "testhome.h"

#include <QTest>

namespace {

// Routes of two countries, UA listed first: 2 (default) and 1, RU: 1, 3 (hidden).
TSendTypeList TwoCountries() {
    TSendTypeList list;
    // The fourth argument sets the starting selection, giving the defaults {true, false, false,
    // true} seen in setSelectedTypes_data.
    list.New("a", "2", false, true, true, "", "Fast", "F", "Ukraine", "UA");
    list.New("b", "1", false, false, true, "", "Cheap", "C", "Ukraine", "UA");
    list.New("c", "1", false, false, true, "", "Only", "O", "Russia", "RU");
    list.New("d", "3", true, true, true, "", "Hidden", "H", "Russia", "RU");
    return list;
}

// Collects the Selected flags in row order so a whole selection can be compared at once.
QList<bool> Selection(const TSendTypeList& list) {
    QList<bool> selected;
    for (qsizetype i = 0; i < list.Count(); ++i)
        selected.append(list[i].Selected);
    return selected;
}

} // namespace

class TstSendTypes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void selectedSendType() {
        TSendTypeList list;
        // An empty list gives an empty string.
        QCOMPARE(list.GetSelectedSendType(), QString());
        list = TwoCountries();
        list[3].Selected = false;
        list[0].Selected = false;
        QCOMPARE(list.GetSelectedSendType(), QString()); // nothing selected: not "{}"

        list[0].Selected = true;
        list[2].Selected = true;
        // Only rows 0 and 2 are selected, and the countries appear in list order: UA, then RU.
        QCOMPARE(list.GetSelectedSendType(), "{\"UA\":\"2\",\"RU\":\"1\"}");
    }

    void setSelectedTypes_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QList<bool>>("selected");
        // Options that are empty, not JSON or not an object leave these starting selections alone.
        const QList<bool> defaults{true, false, false, true};
        QTest::newRow("empty") << "" << defaults;
        QTest::newRow("not JSON") << "{UA:1" << defaults;
        QTest::newRow("not an object") << "[\"UA\"]" << defaults;
        QTest::newRow("one country") << "{\"UA\":\"1\"}" << QList<bool>{false, true, false, true};
        // An unknown UA route deselects both UA routes; the RU rows keep their state.
        QTest::newRow("unknown route of UA")
            << "{\"UA\":\"9\"}" << QList<bool>{false, false, false, true};
        // Naming RU route "1" selects row c and deselects row d, even though d is hidden.
        QTest::newRow("both") << "{\"UA\":\"2\",\"RU\":\"1\"}"
                              << QList<bool>{true, false, true, false};
    }
    void setSelectedTypes() {
        QFETCH(QString, option);
        QFETCH(QList<bool>, selected);
        TSendTypeList list = TwoCountries();
        list.SetSelectedTypes(option);
        QCOMPARE(Selection(list), selected);
    }

    // A reload resets the choice to the defaults; the option taken before and
    // applied after brings it back.
    void choiceSurvivesReload() {
        TSendTypeList list = TwoCountries();
        // Selecting row b, the UA route "1".
        list.ChooseRoute(1);
        const QString option = list.GetSelectedSendType();
        list = TwoCountries();
        list.SetSelectedTypes(option);
        QCOMPARE(Selection(list), QList<bool>({false, true, false, true}));
    }

    void chooseRoute() {
        TSendTypeList list = TwoCountries();
        // Row c is selected, and the hidden row d also stays selected, so RU ends with two routes
        // chosen.
        list.ChooseRoute(2); // RU: the hidden route keeps its state
        QCOMPARE(Selection(list), QList<bool>({true, false, true, true}));
        list.ChooseRoute(1); // UA: the other UA route is deselected
        QCOMPARE(Selection(list), QList<bool>({false, true, true, true}));
    }

    void routeNames() {
        QCOMPARE(RouteNameFor("UA", "1"), QString()); // no catalogue
        {
            TSendTypeListOwner owner;
            // The owner sets the global catalogue for its lifetime; it is null again once the
            // owner goes out of scope.
            QVERIFY(SendTypeList);
            *SendTypeList = TwoCountries();
            // The same identifier is another route in each country.
            QCOMPARE(RouteNameFor("UA", "1"), "C");
            QCOMPARE(RouteNameFor("RU", "1"), "O");
            // RU has no route "2", and KZ no routes at all, so both give an empty name.
            QCOMPARE(RouteNameFor("RU", "2"), QString());
            QCOMPARE(RouteNameFor("KZ", "1"), QString());
        }
        QVERIFY(!SendTypeList);
    }

    void staleness() {
        // The global load time is saved here and restored at the end, so other tests see it
        // unchanged.
        const QDateTime start = SendTypeListLoaded;
        QVERIFY(IsSendTypeListStale()); // stale from the program's start
        const QDateTime now = QDateTime::currentDateTimeUtc();
        MarkSendTypeListLoaded(now);
        // With the load time set to `now`, 599 seconds later is still fresh and 601 seconds later
        // is stale.
        QVERIFY(!IsSendTypeListStale(now.addSecs(599)));
        QVERIFY(IsSendTypeListStale(now.addSecs(601)));
        SendTypeListLoaded = start;
    }

    void operatorsMerge() {
        TOperatorsList list;
        list.New("UA", "Kyivstar", 1.0, 10, 2, "2");
        list.New("UA", "Kyivstar", 0.5, 10, 1, "1"); // same operator, other route
        list.New("RU", "Kyivstar", 0.7, 10, 1, "1"); // same id, other country
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.GetItem(0).SmsCount, 3);
        QCOMPARE(list.GetItem(0).Amount, 1.5);
        QCOMPARE(list.GetItem(0).SendType, "2");

        // A line replaced by index merges under its new identity.
        list.SetItem(1, {"PL", "Play", 20, 1, "1", 0.4});
        list.New("PL", "Play", 0.4, 20, 1, "1");
        list.New("RU", "Kyivstar", 0.7, 10, 1, "1");
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.GetItem(1).SmsCount, 2);

        list.Price = 3;
        list.Gateways = {"UA"};
        list.Warnings = {"w"};
        list.IsExistGateway = true;
        // ClearAll empties the lines, Price, Warnings and IsExistGateway but keeps Gateways, and
        // new lines can be added afterwards.
        list.ClearAll();
        QCOMPARE(list.Count(), 0);
        QCOMPARE(list.Price, 0.0);
        QVERIFY(!list.IsExistGateway && list.Warnings.isEmpty());
        QCOMPARE(list.Gateways, QStringList({"UA"})); // kept
        list.New("UA", "Kyivstar", 1.0, 10, 2, "2");
        QCOMPARE(list.Count(), 1);
    }
};

QTEST_GUILESS_MAIN(TstSendTypes)
#include "tst_sendtypes.moc"
