// The Lite window's parts without the window: the book drop-down's entries and
// choice, the balance's failure codes, the group field's checks and what the
// window keeps between runs.
#include "addressbooks/phonebook/phonebookrules.h"
#include "shell/liteaccountfeed.h"
#include "shell/litebooklist.h"
#include "shell/litegroupcheck.h"
#include "shell/litehistory.h"
#include "testhome.h"

#include <QSignalSpy>
#include <QTest>

using TItems = QList<TLiteBookItem>;
using TOnline = QList<std::pair<QString, QString>>;

Q_DECLARE_METATYPE(TLiteBookChoice)

namespace {

// The phone book window's books as it closed, each name with its kind.
TPhoneBookResult Shown(const QList<std::pair<QString, bool>>& books) {
    TPhoneBookResult result;
    for (const auto& [name, online] : books) {
        result.books << name;
        result.booksOnline << online;
    }
    return result;
}

} // namespace

class TstLiteParts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    // Kept as the window went, read as it comes back; without saving the
    // phones the numbers typed are forgotten, the place is not.
    void keptBetweenRuns() {
        TLiteToStore kept;
        kept.position = {40, 60};
        kept.current = "+380671112233";
        kept.numbers = QStringList{"+380501112244", "+380671112233"};
        kept.group = QStringList{"+380931112255"};
        kept.widthPhoneCol = 120;
        WriteLiteStored(kept);
        TLiteStored stored = ReadLiteStored({});
        QCOMPARE(stored.recipients.value(0), QString("+380671112233"));
        QVERIFY(stored.recipients.contains("+380501112244"));
        QCOMPARE(stored.widthPhoneCol, 120);
        QCOMPARE(stored.left, std::optional<int>(40));
        QCOMPARE(stored.top, std::optional<int>(60));
        kept.savePhones = false;
        WriteLiteStored(kept);
        stored = ReadLiteStored({});
        QVERIFY(stored.recipients.isEmpty());
        QCOMPARE(stored.left, std::optional<int>(40));
    }

    void bookItems() {
        const TOnline online{{"Clients", "7"}, {"Staff", "9"}};
        // The last answer's online books come first, then the local ones.
        QCOMPARE(LiteBookItems(online, {"Clients", "Home"}, nullptr),
                 (TItems{{"Clients", "7", true},
                         {"Staff", "9", true},
                         {"Clients", {}, false},
                         {"Home", {}, false}}));
        // The window's books are newer: a renamed or uploaded book has no id
        // yet, and a local book it uploaded has left the folder.
        const TPhoneBookResult shown =
            Shown({{"Clients", true}, {"Renamed", true}, {"Home", false}, {"Gone", false}});
        QCOMPARE(LiteBookItems(online, {"Home"}, &shown),
                 (TItems{{"Clients", "7", true}, {"Renamed", {}, true}, {"Home", {}, false}}));
    }

    void findBook_data() {
        QTest::addColumn<TLiteBookChoice>("chosen");
        QTest::addColumn<qsizetype>("index");
        QTest::newRow("by id through a rename")
            << TLiteBookChoice{"9", "Old name", true} << qsizetype(1);
        QTest::newRow("a local book named like an online one")
            << TLiteBookChoice{{}, "Clients", false} << qsizetype(2);
        QTest::newRow("an online book without its id yet")
            << TLiteBookChoice{{}, "Clients", true} << qsizetype(0);
        QTest::newRow("an id that is gone")
            << TLiteBookChoice{"5", "Clients", true} << qsizetype(-1);
        QTest::newRow("a local book that is gone")
            << TLiteBookChoice{{}, "Home", false} << qsizetype(-1);
    }
    void findBook() {
        QFETCH(TLiteBookChoice, chosen);
        QFETCH(qsizetype, index);
        const TItems items{{"Clients", "7", true}, {"Staff", "9", true}, {"Clients", {}, false}};
        QCOMPARE(FindLiteBook(items, chosen), index);
    }

    void balanceFailureCode_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("shown");
        QTest::newRow("the program's code") << -1 << -1;
        QTest::newRow("nothing to report") << 208 << 208;
        QTest::newRow("the service's code") << 3 << -304;
        QTest::newRow("no answer") << 599 << -304;
    }
    void balanceFailureCode() {
        QFETCH(int, code);
        QFETCH(int, shown);
        QCOMPARE(LiteBalanceFailureCode(code), shown);
    }

    // The cleaned lines and the edit that mends the field in place.
    void groupCleaned() {
        const TLiteGroupChecked result = CheckLiteGroup("+380661234567\n+380661234567\n");
        QVERIFY(result.check.duplicatesRemoved);
        QVERIFY(result.changed);
        QCOMPARE(result.lines.join(u'\n'), QString("+380661234567\n"));
        const TLiteGroupChecked clean = CheckLiteGroup("+380661234567");
        QVERIFY(!clean.changed);
        QVERIFY(clean.check.ok);
    }

    // A check of a text typed on meanwhile is not shown: the window is told
    // to check again, and no second check runs beside the first.
    void groupCheckOutdated() {
        TLiteGroupCheck check(nullptr);
        QSignalSpy checked(&check, &TLiteGroupCheck::checked);
        QSignalSpy outdated(&check, &TLiteGroupCheck::outdated);
        check.Start("+380661234567");
        check.MarkStale();
        check.Start("+380661234568"); // waits for the first
        QTRY_COMPARE(outdated.count(), 1);
        QCOMPARE(checked.count(), 0);
        QVERIFY(!check.Running());
        check.Start("+380661234568");
        QTRY_COMPARE(checked.count(), 1);
        const auto result = checked.at(0).at(0).value<std::shared_ptr<const TLiteGroupChecked>>();
        QCOMPARE(result->text, QString("+380661234568"));
        QCOMPARE(outdated.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TstLiteParts)
#include "tst_liteparts.moc"
