// The Lite window's send unit against the sandbox: each step's failure, and
// the delivery records a failed fetch leaves due.
#include "core/endpoints.h"
#include "core/veluralng.h"
#include "sandbox/sandboxserver.h"
#include "sandboxfixture.h"
#include "shell/litesend.h"
#include "shell/litesentlists.h"
#include "statistics/sentlist.h"
#include "testhome.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

// Registering the step type lets the spy's failed arguments be read back as TLiteSendStep in the
// steps case.
Q_DECLARE_METATYPE(TLiteSendStep)

namespace {

// The login also names the records-due and sent-list files that init removes, so every case reads
// and writes the same pair.
const QString kLogin = QStringLiteral("demo@velura.example");
const QString kPassword = QStringLiteral("demo1234");
// No failure expected.
constexpr int kNone = -1;

} // namespace

class TstLiteSend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Both the scratch home and the demo service are set up once for all cases; each case shares
    // the one running server.
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SERVICE_IN_ENGLISH(m_server);
    }
    // Each case starts without records due from the one before.
    void init() {
        QFile::remove(RecordsDueFilePath(kLogin));
        QFile::remove(SentListFilePath(kLogin));
    }
    // A fault injected by one case would otherwise still answer the next case's calls.
    void cleanup() { m_server.ClearFaults(); }

    void steps_data() {
        QTest::addColumn<bool>("priced");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("fault"); // the service's code, else a lost answer
        QTest::addColumn<int>("step");  // the step that fails, kNone when none
        QTest::addColumn<QString>("told");
        // An empty action injects no fault, so the whole mailing goes through.
        QTest::newRow("sent and recorded") << true << QString() << 0 << kNone << "totaled";
        QTest::newRow("price refused") << true << "checkCampaignPriceGroupExt" << 3
                                       << int(TLiteSendStep::Price) << "price could not be checked";
        QTest::newRow("send refused")
            << false << "sendSmsGroup" << 3 << int(TLiteSendStep::Send) << "was not sent";
        QTest::newRow("send lost")
            << false << "sendSmsGroup" << 0 << int(TLiteSendStep::Send) << "may have been sent";
        QTest::newRow("records lost") << false << "getCampaignDeliveryStatsGroup" << 0
                                      << int(TLiteSendStep::Records) << "Do not send";
    }
    // A group with a wrong line left out: the records step still tells what
    // was left out, since the mailing went out; only it leaves records due.
    void steps() {
        QFETCH(bool, priced);
        QFETCH(QString, action);
        QFETCH(int, fault);
        QFETCH(int, step);
        QFETCH(QString, told);
        if (!action.isEmpty()) {
            TFault injected;
            // Fault 0 stands for a lost answer and becomes an HTTP 500; any other value is
            // returned as the service's error code, as 3 is in the refused rows.
            injected.kind = fault == 0 ? TFaultKind::Http500 : TFaultKind::Error;
            injected.code = fault == 0 ? 500 : fault;
            m_server.InjectFault(action, injected);
        }
        // The lists load from files init has just removed, so RecordsDue and the sent list start
        // empty.
        TLiteSentLists lists;
        lists.Load(kLogin);
        TLiteSend send(lists, nullptr);
        send.SetAccount(kLogin, kPassword);
        QSignalSpy pricedSpy(&send, &TLiteSend::priced);
        QSignalSpy sent(&send, &TLiteSend::sent);
        QSignalSpy failed(&send, &TLiteSend::failed);
        TLiteMailing mailing;
        mailing.sender = QStringLiteral("Velura");
        mailing.message = QStringLiteral("Hello");
        mailing.phones = QStringList{"380671112233", "380501112244"};
        mailing.left.invalid = QStringList{"12"};
        mailing.left.invalidLines = {3};
        send.Start(mailing, kLogin);
        // Send is called only once the price arrives; a refused price ends the case with failed
        // alone, and Send is never called.
        if (priced) {
            send.Price(QStringLiteral("en"));
            QTRY_VERIFY_WITH_TIMEOUT(pricedSpy.count() + failed.count() == 1, 10000);
            if (pricedSpy.count() == 1) {
                QVERIFY(!pricedSpy.at(0).at(0).toString().isEmpty());
                send.Send();
            }
        } else {
            send.Send();
        }
        // Exactly one of sent or failed must fire, whichever step ends the mailing.
        QTRY_VERIFY_WITH_TIMEOUT(sent.count() + failed.count() == 1, 10000);
        // On success the text is sent's first argument; on failure it is failed's fourth, while
        // its first is the step.
        const QString text =
            step == kNone ? sent.at(0).at(0).toString() : failed.at(0).at(3).toString();
        QVERIFY2(text.contains(told), qPrintable(text));
        if (step != kNone)
            QCOMPARE(int(failed.at(0).at(0).value<TLiteSendStep>()), step);
        // The left-out line is reported only when the mailing actually went out: on full success,
        // or when only the records fetch failed.
        const bool wentOut = step == kNone || step == int(TLiteSendStep::Records);
        QCOMPARE(text.contains("Wrong number \"12\""), wentOut);
        // Only a lost records fetch leaves a record due, and the sent list holds the two phones'
        // entries only after full success.
        QCOMPARE(lists.RecordsDue().size(), step == int(TLiteSendStep::Records) ? 1 : 0);
        QCOMPARE(lists.List().List_GetCount(), step == kNone ? 2 : 0);
    }

    // Records left due come with the next fetch, each entry with its text.
    void dueRecords() {
        // Only the delivery stats fetch fails, so the send itself succeeds and its records are
        // left due.
        TFault lost;
        lost.kind = TFaultKind::Http500;
        m_server.InjectFault("getCampaignDeliveryStatsGroup", lost);
        TLiteSentLists lists;
        lists.Load(kLogin);
        TLiteSend send(lists, nullptr);
        send.SetAccount(kLogin, kPassword);
        QSignalSpy failed(&send, &TLiteSend::failed);
        QSignalSpy added(&send, &TLiteSend::recordsAdded);
        TLiteMailing mailing;
        mailing.sender = QStringLiteral("Velura");
        mailing.message = QStringLiteral("Due");
        mailing.phones = QStringList{"380671112233"};
        mailing.oneNumber = true;
        send.Start(mailing, kLogin);
        send.Send();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QCOMPARE(lists.RecordsDue().size(), 1);
        // The due record is fetched again here; on success it leaves RecordsDue and becomes the
        // sent list's one entry, carrying the message text.
        send.FetchDueRecords();
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 10000);
        QVERIFY(lists.RecordsDue().isEmpty());
        QCOMPARE(lists.List().List_GetCount(), 1);
        QCOMPARE(lists.List().List_GetText(0), QString("Due"));
    }

private:
    // The one server serves every case; cleanup resets its faults between cases.
    TSandboxServer m_server;
};

QTEST_GUILESS_MAIN(TstLiteSend)
#include "tst_litesend.moc"
