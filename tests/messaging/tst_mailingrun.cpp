// The mailing run against the sandbox service: what a failure mid-mailing
// leaves sent, perhaps sent and left, and that answers of a dropped step are
// never taken.
#include "awaitcall.h"
#include "core/endpoints.h"
#include "core/veluralng.h"
#include "messaging/mailingrun.h"
#include "sandbox/sandboxserver.h"
#include "service/actions/api3_getaddressbook.h"
#include "testhome.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTest>

namespace {

// These are the credentials used against the seeded sandbox account.
const QString kLogin = QStringLiteral("demo@velura.example");
const QString kPassword = QStringLiteral("demo1234");
// This is the name that stands for the loose phone numbers where a test lists parts; PartOf maps
// an empty book id to it.
const QString kNumbers = QStringLiteral("numbers");

} // namespace

class TstMailingRun : public QObject {
    Q_OBJECT
    TSandboxServer m_server;
    // This guards m_actions, which the server's onAction callback fills while the test reads it
    // through Actions.
    QMutex m_mutex;
    QStringList m_actions;
    // Online book ids by name.
    QHash<QString, QString> m_books;

    // Returns a copy taken under the lock, so callers can filter it freely.
    QStringList Actions() {
        QMutexLocker lock(&m_mutex);
        return m_actions;
    }

    // Books by name, or kNumbers for the loose numbers.
    TListForSend List(const QStringList& parts) const {
        // Each kNumbers part sets the same two phones, and each other name becomes its online book
        // id. An unknown name gives an empty id.
        TListForSend list;
        for (const QString& part : parts) {
            if (part == kNumbers)
                list.PhoneList = {QStringLiteral("380501112233"), QStringLiteral("380671112200")};
            else
                list.BookList.append(m_books.value(part));
        }
        return list;
    }
    QString PartOf(const QString& bookId) const {
        // An empty book id marks the numbers part; otherwise the book's name is found by reverse
        // lookup in m_books.
        return bookId.isEmpty() ? kNumbers : m_books.key(bookId);
    }
    QStringList PartsOf(const TListForSend& list) const {
        // Books come first in list order and the numbers last, the order the rows' expected lists
        // use.
        QStringList parts;
        for (const QString& id : list.BookList)
            parts.append(PartOf(id));
        if (!list.PhoneList.isEmpty())
            parts.append(kNumbers);
        return parts;
    }

private Q_SLOTS:
    void initTestCase() {
        // A scratch home keeps what the run stores locally, such as the send memory, apart for the
        // test.
        UseScratchHome();
        TSandboxOptions options;
        options.seed = true;
        options.log = [](const QString&) {};
        // Every action the sandbox serves is recorded, so tests can count what the service
        // actually saw.
        options.onAction = [this](const QString& action, const auto&) {
            QMutexLocker lock(&m_mutex);
            m_actions.append(action);
        };
        QString error;
        QVERIFY2(m_server.Start(options, &error), qPrintable(error));
        // All service calls made after this go to the sandbox.
        SetServiceDomainForRun(m_server.Domain());
        QString lang = QStringLiteral("English");
        SelectLanguage(lang);
        // The seeded address books are fetched once to learn the ids of "Friends" and "Customers"
        // that List uses.
        const TResult<TPhoneBookList> books =
            AwaitCall(TServiceSession(kLogin, kPassword), GetAddressBookAction({}));
        QVERIFY2(books.ok, qPrintable(books.serviceText));
        for (qsizetype i = 0; i < books.value.IDs.size(); ++i)
            m_books.insert(books.value.Names.at(i), books.value.IDs.at(i));
        QVERIFY(m_books.contains("Friends") && m_books.contains("Customers"));
    }

    void init() {
        // Faults and recorded actions are cleared before each row, so no injection or count
        // carries over.
        m_server.ClearFaults();
        QMutexLocker lock(&m_mutex);
        m_actions.clear();
    }

    // One request of the send fails, refused by the service or with its
    // answer lost: what went out before it stays sent, a lost one is perhaps
    // sent, and only what surely did not go out is left; nothing is resent.
    void failureMidMailing_data() {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("failing"); // the action that fails; empty: none
        QTest::addColumn<int>("skip");        // its answers given before the failure
        QTest::addColumn<int>("fault");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("perhaps"); // "-": none
        QTest::addColumn<QStringList>("rest");
        const QStringList all{"Friends", "Customers", kNumbers};
        const int refused = int(TFaultKind::Error);
        const int cut = int(TFaultKind::Cut);
        // With no fault, every part goes out and nothing is left or in doubt.
        QTest::newRow("all go out") << all << "" << 0 << refused << all << "-" << QStringList{};
        QTest::newRow("first book refused")
            << all << "createCampaign" << 0 << refused << QStringList{} << "-" << all;
        // A cut answer leaves that book perhaps sent. The books after it stay in rest and are not
        // sent.
        QTest::newRow("first book lost") << all << "createCampaign" << 0 << cut << QStringList{}
                                         << "Friends" << QStringList{"Customers", kNumbers};
        QTest::newRow("second book refused")
            << all << "createCampaign" << 1 << refused << QStringList{"Friends"} << "-"
            << QStringList{"Customers", kNumbers};
        QTest::newRow("second book lost")
            << all << "createCampaign" << 1 << cut << QStringList{"Friends"} << "Customers"
            << QStringList{kNumbers};
        // A server error on the second book counts like a lost answer: Friends is sent and
        // Customers is perhaps sent.
        QTest::newRow("second book, server error")
            << all << "createCampaign" << 1 << int(TFaultKind::Http500) << QStringList{"Friends"}
            << "Customers" << QStringList{kNumbers};
        // The numbers go out through sendSmsGroup after both books, so failing it leaves only the
        // numbers.
        QTest::newRow("numbers refused after the books")
            << all << "sendSmsGroup" << 0 << refused << QStringList{"Friends", "Customers"} << "-"
            << QStringList{kNumbers};
        QTest::newRow("numbers lost after the books")
            << all << "sendSmsGroup" << 0 << cut << QStringList{"Friends", "Customers"} << kNumbers
            << QStringList{};
        QTest::newRow("numbers alone, lost") << QStringList{kNumbers} << "sendSmsGroup" << 0 << cut
                                             << QStringList{} << kNumbers << QStringList{};
        QTest::newRow("one book, refused")
            << QStringList{"Customers"} << "createCampaign" << 0 << refused << QStringList{} << "-"
            << QStringList{"Customers"};
    }
    void failureMidMailing() {
        QFETCH(QStringList, parts);
        QFETCH(QString, failing);
        QFETCH(int, skip);
        QFETCH(int, fault);
        QFETCH(QStringList, sent);
        QFETCH(QString, perhaps);
        QFETCH(QStringList, rest);
        if (!failing.isEmpty()) {
            TFault injected;
            injected.kind = TFaultKind(fault);
            injected.code = 215;
            // skip lets that many answers of the action through first. With skip 1 on
            // createCampaign, Friends succeeds and Customers fails.
            injected.skip = skip;
            m_server.InjectFault(failing, injected);
        }
        TMailingRun run;
        run.SetSession({kLogin, kPassword});
        QSignalSpy finished(&run, &TMailingRun::finished);
        QSignalSpy starting(&run, &TMailingRun::requestStarting);
        TMailingMessage mailing;
        mailing.from = QStringLiteral("Velura");
        // The message is the row's data tag, so each row sends its own text and builds its own
        // print.
        mailing.message = QString::fromLatin1(QTest::currentDataTag());
        const TMailingPrint print =
            MailingPrint(kLogin, mailing.from, mailing.message, {}, {mailing.message});
        run.Send(mailing, List(parts), {}, print);
        // The test waits up to ten seconds for the single finished signal.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        const auto outcome = finished.first().first().value<TMailingOutcome>();

        QCOMPARE(outcome.complete, failing.isEmpty());
        QStringList sentParts;
        for (const TSentPart& part : outcome.sent) {
            sentParts.append(PartOf(part.bookId));
            QVERIFY(!part.campaignId.isEmpty());
            // The price must hold a space, as the amount does when followed by its currency.
            QVERIFY2(part.price.contains(u' '), qPrintable(part.price)); // with its currency
        }
        QCOMPARE(sentParts, sent);
        QCOMPARE(outcome.perhaps.has_value(), perhaps != "-");
        if (outcome.perhaps)
            QCOMPARE(PartOf(*outcome.perhaps), perhaps);
        QCOMPARE(outcome.refused, !outcome.perhaps.has_value());
        QCOMPARE(PartsOf(outcome.rest), rest);
        // The parts left keep one transaction each, one per book plus one for the numbers.
        QCOMPARE(outcome.rest.TransCount, int(rest.size()));
        if (rest.contains(kNumbers))
            QCOMPARE(outcome.rest.PhoneList.size(), 2);
        QCOMPARE(outcome.totalCost > 0, !sent.isEmpty());
        // One request per part up to the failed one, each announced.
        const int requests = int(sent.size()) + (failing.isEmpty() ? 0 : 1);
        QCOMPARE(starting.size(), requests);
        QCOMPARE(starting.last().at(0).toInt(), requests);
        QCOMPARE(starting.last().at(1).toInt(), int(parts.size()));
        // The service saw the sent parts only, none of them twice.
        QTest::qWait(50);
        QStringList seen = Actions();
        seen.removeIf([](const QString& action) {
            return action != "createCampaign" && action != "sendSmsGroup";
        });
        // Only the sent parts show up as sending actions; the failed request adds none, and
        // nothing is sent twice.
        QCOMPARE(seen.size(), sent.size());
        // Sending it again asks first once any of it went out or may have.
        const std::optional<TMailingSent> memory = TSendMemoryHold()->SentBefore(print);
        QCOMPARE(memory.has_value(), !sent.isEmpty() || perhaps != "-");
        if (memory)
            QCOMPARE(memory->surely, !sent.isEmpty());
    }

    // The price pass adds up each book and the numbers; a failure ends it there.
    void pricePass_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("requests");
        // With no fault there are three price requests: one checkCampaignPriceExt per book and one
        // checkCampaignPriceGroupExt for the numbers.
        QTest::newRow("priced") << "" << 0 << 3;
        // The second book's price fails after one answer. The pass stops there, and the service
        // records one price request.
        QTest::newRow("second book fails") << "checkCampaignPriceExt" << 1 << 1;
        // The numbers' price fails after both books are priced, so two requests are recorded.
        QTest::newRow("numbers fail") << "checkCampaignPriceGroupExt" << 0 << 2;
    }
    void pricePass() {
        QFETCH(QString, failing);
        QFETCH(int, skip);
        QFETCH(int, requests);
        if (!failing.isEmpty()) {
            TFault injected;
            injected.kind = TFaultKind::Error;
            injected.code = 215;
            injected.skip = skip;
            m_server.InjectFault(failing, injected);
        }
        TMailingRun run;
        run.SetSession({kLogin, kPassword});
        QSignalSpy priced(&run, &TMailingRun::priced);
        QSignalSpy failed(&run, &TMailingRun::priceFailed);
        TMailingMessage mailing;
        mailing.from = QStringLiteral("Velura");
        mailing.message = QStringLiteral("Hello");
        run.Price(mailing, List({"Friends", "Customers", kNumbers}), {}, QStringLiteral("en"));
        // Each pass ends in exactly one signal: priced or priceFailed.
        QTRY_COMPARE_WITH_TIMEOUT(priced.size() + failed.size(), 1, 10000);
        if (failing.isEmpty()) {
            const auto operators = priced.first().first().value<TOperatorsList>();
            QVERIFY(operators.Price > 0);
            QVERIFY(operators.SmsCount >= 5 + 8);
        } else {
            // The failure reports the code that was injected.
            QCOMPARE(failed.first().at(0).toInt(), 215);
        }
        QTest::qWait(50);
        QStringList seen = Actions();
        seen.removeIf([](const QString& action) { return !action.startsWith("checkCampaign"); });
        QCOMPARE(seen.size(), requests);
    }

    // A step started while another waits for its answer drops that answer:
    // a price that comes late never reaches a send.
    void newStepDropsOldAnswers() {
        TFault slow;
        slow.kind = TFaultKind::Delay;
        // The numbers' price answer is held for 300 ms, so Send starts while Price still waits.
        slow.delayMs = 300;
        m_server.InjectFault("checkCampaignPriceGroupExt", slow);
        TMailingRun run;
        run.SetSession({kLogin, kPassword});
        QSignalSpy priced(&run, &TMailingRun::priced);
        QSignalSpy finished(&run, &TMailingRun::finished);
        TMailingMessage mailing;
        mailing.from = QStringLiteral("Velura");
        mailing.message = QStringLiteral("Dropped price");
        run.Price(mailing, List({kNumbers}), {}, QStringLiteral("en"));
        // This Send starts a new step, which must drop the pending price answer.
        run.Send(mailing, List({kNumbers}), {});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QVERIFY(finished.first().first().value<TMailingOutcome>().complete);
        // The wait is longer than the 300 ms delay, so a late price would have arrived by now.
        QTest::qWait(500);
        QCOMPARE(priced.size(), 0);
    }
};

QTEST_MAIN(TstMailingRun)
#include "tst_mailingrun.moc"
