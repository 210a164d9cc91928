/*
 * Tests TServiceSession against a local fake server that answers key requests (paths under
 * /members/) from m_keys and all other requests from m_action. Each case gets a new server and
 * points the run's service domain at it, and a counter gives each session an unused login so no
 * cached keys answer. Cases cover calls queuing behind one key request, key failures returned as
 * refused results with no action sent, how an action answer maps to ok, code, text and refused,
 * inputs refused before any request, a password taken from a slow keyring, and a forced key
 * refresh.
 */
#include "core/endpoints.h"
#include "core/settings.h"
#include "fakekeyring.h"
#include "fakeserver.h"
#include "service/actions/api3_actions.h"
#include "service/formpost.h"
#include "service/session.h"
#include "testhome.h"

#include <QTest>

#include <algorithm>
#include <optional>

// Lets the fake server's answer be a column in the data tables.
Q_DECLARE_METATYPE(TFakeServer::TAnswer)

namespace {

// A key answer with both keys; the public one, Pub, is what action requests later carry as their
// key field.
const QByteArray kKeys = "<RESPONSE><PUBLICKEY>Pub</PUBLICKEY><PRIVATEKEY>Priv</PRIVATEKEY>"
                         "</RESPONSE>";

// Key requests are told apart from action requests only by this path prefix.
bool IsKeyRequest(const TFakeServer::TRequest& request) {
    return request.path.startsWith("/members/");
}

} // namespace

class TstSession : public QObject {
    Q_OBJECT

    TFakeServer* m_server = nullptr;
    // What the members site and the service answer.
    TFakeServer::TAnswer m_keys;
    // The answer every non-key request gets; init resets it to TAnswer's default.
    TFakeServer::TAnswer m_action;
    // Only grows, across all cases, so the first fresh login is user1, the next user2, and none
    // repeats.
    int m_account = 0;

    // A login no earlier case has used, so no cached keys answer.
    TServiceSession FreshSession() {
        return TServiceSession(QStringLiteral("user%1").arg(++m_account), QStringLiteral("pw"));
    }

    // Counts members-site requests among all the server recorded; the rest are action requests.
    int KeyRequests() const {
        return int(
            std::count_if(m_server->requests.cbegin(), m_server->requests.cend(), IsKeyRequest));
    }

    // Spins the event loop until the callback fires, at most 5 s; owner lives in this frame, so
    // the result must arrive before return. A timeout aborts the whole run with qFatal instead of
    // failing one case.
    template <class T> TResult<T> Await(const TServiceSession& session, TServiceAction<T> action) {
        QObject owner;
        std::optional<TResult<T>> result;
        session.Call<T>(&owner, std::move(action), [&](const TResult<T>& r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
            qFatal("no result");
        return *result;
    }

private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }
    // A new server per case, so its request list starts empty; the answer lambda reads m_keys and
    // m_action when each request arrives, so a case may change them after init.
    void init() {
        m_server = new TFakeServer;
        m_keys = {200, kKeys, "text/xml"};
        m_action = {};
        m_server->answerFor = [this](const TFakeServer::TRequest& request) {
            return IsKeyRequest(request) ? m_keys : m_action;
        };
        SetServiceDomainForRun(m_server->Domain());
    }
    // Runs after each case, freeing the server and emptying the run domain before the next init
    // sets it again.
    void cleanup() {
        delete m_server;
        SetServiceDomainForRun({});
    }

    // Calls made before the keys are there wait behind one key request, then
    // go out with its keys; later calls take the cached keys.
    void callsWaitForOneKeyRequest() {
        m_action.body = R"({"result":{"balance_currency":"12.5","currency":"EUR"}})";
        const TServiceSession session = FreshSession();
        QObject owner;
        QList<TResult<TAmount>> results;
        // Hold keeps the server from answering, so the key request stays open while all three
        // calls are made.
        m_server->mode = TFakeServer::TMode::Hold;
        for (int i = 0; i < 3; ++i)
            session.Call<TAmount>(&owner, CheckBalanceAction({}),
                                  [&](const TResult<TAmount>& r) { results.append(r); });
        // The UI thread did not wait: the calls are queued, the key request is out.
        QTRY_COMPARE(m_server->requests.size(), 1);
        // Answer first, so the three action requests that follow are answered at once; then the
        // held key request, index 0, is let go.
        m_server->mode = TFakeServer::TMode::Answer;
        m_server->Release(0);
        QTRY_COMPARE(results.size(), 3);
        for (const TResult<TAmount>& result : results) {
            QVERIFY(result.ok);
            QCOMPARE(result.value.amount, "12.5");
            QCOMPARE(result.value.currency, "EUR");
        }
        QCOMPARE(KeyRequests(), 1);
        // Four requests in all, one key request and three actions, and the last action's first
        // form field is key=Pub.
        QCOMPARE(m_server->requests.size(), 4);
        QCOMPARE(m_server->requests.constLast().Form().at(0),
                 qMakePair(QString("key"), QString("Pub")));

        // A further call, with the keys now cached, makes no new key request.
        QVERIFY(Await(session, CheckBalanceAction({})).ok);
        QCOMPARE(KeyRequests(), 1);
    }

    // A key failure is the call's failed result, with the key status as its
    // code, and nothing is sent for it.
    void keyFailures_data() {
        // An empty login stands for no login; code is the result code expected.
        QTest::addColumn<QString>("login");
        QTest::addColumn<TFakeServer::TAnswer>("keys");
        QTest::addColumn<int>("code");
        // A STATUS in the key answer becomes the result code unchanged, here 7.
        QTest::newRow("refused with a status")
            << "a"
            << TFakeServer::TAnswer{200, "<RESPONSE><STATUS>7</STATUS></RESPONSE>", "text/xml"}
            << 7;
        QTest::newRow("no keys, no status")
            << "a" << TFakeServer::TAnswer{200, "<RESPONSE></RESPONSE>", "text/xml"}
            << int(kKeysMissing);
        // A non-XML answer gives -2, a 500 gives the post failure's server-error code, and no
        // login gives -1.
        QTest::newRow("no key answer")
            << "a" << TFakeServer::TAnswer{200, "<html/>", "text/html"} << -2;
        QTest::newRow("no answer") << "a" << TFakeServer::TAnswer{500, "", "text/plain"}
                                   << PostFailure::kServerError.toInt();
        QTest::newRow("no login") << "" << TFakeServer::TAnswer{} << -1;
    }
    void keyFailures() {
        QFETCH(QString, login);
        QFETCH(TFakeServer::TAnswer, keys);
        QFETCH(int, code);
        m_keys = keys;
        const TServiceSession session(
            login.isEmpty() ? login : login + QString::number(++m_account), "pw");
        const TResult<QString> result = Await(session, GetTimeZoneAction());
        QVERIFY(!result.ok);
        QCOMPARE(result.code, code);
        QVERIFY(result.refused);
        // Any request made must be a key request: the action itself never goes out.
        QCOMPARE(m_server->requests.size() - KeyRequests(), 0);
    }

    // One reading of the answer tells the value, or the code with the service's
    // text and whether the service said no (refused) or the answer was lost.
    void outcomes_data() {
        QTest::addColumn<TFakeServer::TAnswer>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        // id joins the taken campaign's fields as "id;price currency", leaving out those absent.
        QTest::addColumn<QString>("id");
        // Rows set only status and body; the content type is TAnswer's default.
        const auto json = [](int status, const QByteArray& body) {
            return TFakeServer::TAnswer{status, body};
        };
        QTest::newRow("taken") << json(200,
                                       R"({"result":{"id":"77","price":1.5,"currency":"UAH"}})")
                               << true << 0 << "" << false << "77;1.5 UAH";
        QTest::newRow("taken, no price")
            << json(200, R"({"result":{"id":"77"}})") << true << 0 << "" << false << "77";
        // A JSON error gives its code and text and counts as refused, with status 200 or 403
        // alike.
        QTest::newRow("service error") << json(200, R"({"error":"Low balance","code":33})") << false
                                       << 33 << "Low balance" << true << "";
        QTest::newRow("refusal with a 4xx status") << json(403, R"({"error":"Blocked","code":12})")
                                                   << false << 12 << "Blocked" << true << "";
        // A 500 with an unreadable body is a lost answer, not refused; so is an unreadable 200,
        // whose -1 only asks for a non-zero code.
        QTest::newRow("server error")
            << json(500, "oops") << false << PostFailure::kServerError.toInt() << "" << false << "";
        QTest::newRow("unreadable answer")
            << json(200, "<html/>") << false << -1 << "" << false << "";
    }
    void outcomes() {
        QFETCH(TFakeServer::TAnswer, answer);
        QFETCH(bool, ok);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QFETCH(QString, id);
        m_action = answer;
        TMailing mailing;
        mailing.phones = QStringList{"380501112233"};
        mailing.text = "Hi";
        const TResult<TCampaignTaken> result = Await(FreshSession(), SendSmsGroupAction(mailing));
        QCOMPARE(result.ok, ok);
        // -1 in the table means any non-zero code.
        if (code != -1)
            QCOMPARE(result.code, code);
        else
            QVERIFY(result.code != 0);
        QCOMPARE(result.serviceText, text);
        QCOMPARE(result.refused, refused);
        const TCampaignTaken& taken = result.value;
        QString joined = taken.id;
        // price and currency are optional; for the "taken" row the joined text is 77;1.5 UAH.
        if (taken.price)
            joined += ';' + *taken.price;
        if (taken.currency)
            joined += ' ' + *taken.currency;
        QCOMPARE(joined, id);
    }

    // Inputs that make no request fail at once with kStartRefused; a list
    // answer is read off the UI thread and still comes back whole.
    void refusedInputsAndLists() {
        const TServiceSession session = FreshSession();
        // A non-numeric campaign id is refused before any request, not even a key request.
        const TResult<bool> refused = Await(session, DeleteCampaignAction("12x"));
        QVERIFY(!refused.ok);
        QCOMPARE(refused.code, kStartRefused);
        QVERIFY(refused.refused);
        QVERIFY(m_server->requests.isEmpty());

        // A list answer as field names plus rows; one row gives Count() 1.
        m_action.body =
            R"({"result":{"fields":["id","normalPhone","variables"],"data":[[5,"380501112233","Ann"]]}})";
        const TResult<TPhoneList> phones = Await(session, GetPhoneFromAddressBookAction("17", {}));
        QVERIFY(phones.ok);
        QCOMPARE(phones.value.Count(), 1);
    }

    // A session without a password, for the settings' login, waits for the
    // password still in the keyring and goes out with it; one typed meanwhile
    // wins, and another login chosen meanwhile sends nothing.
    void passwordFromTheKeyring_data() {
        // typed is a password put in the settings before the keyring answers, otherLogin changes
        // the settings' login meanwhile, and sent is the password expected in the key request,
        // empty for nothing sent.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("otherLogin");
        QTest::addColumn<QString>("sent");
        QTest::newRow("read") << "" << false << "kept";
        QTest::newRow("typed meanwhile") << "typed" << false << "typed";
        QTest::newRow("another login meanwhile") << "" << true << "";
    }
    void passwordFromTheKeyring() {
        QFETCH(QString, typed);
        QFETCH(bool, otherLogin);
        QFETCH(QString, sent);
        TSettings& s = Settings();
        const QString login = QStringLiteral("user%1").arg(++m_account);
        s.sName = login;
        s.sPassword = "kept";
        // Its answer is held until gate is released below.
        TSlowKeyring keyring;
        const TServiceSession session(login, {});
        QVERIFY(session.HasAccount());
        // A login other than the settings' has no account when given no password.
        QVERIFY(!TServiceSession("someone", {}).HasAccount());

        QObject owner;
        std::optional<TResult<QString>> result;
        session.Call<QString>(&owner, GetTimeZoneAction(),
                              [&](const TResult<QString>& r) { result = r; });
        // After 50 ms of event loop the call must still wait: nothing sent and no result.
        QTest::qWait(50);
        QVERIFY(m_server->requests.isEmpty());
        QVERIFY(!result);
        if (!typed.isEmpty())
            s.sPassword = typed;
        if (otherLogin)
            s.sName = "other";
        // The keyring answers now, after typed and otherLogin have changed the settings.
        keyring.gate.release();
        QTRY_VERIFY(result.has_value());
        if (sent.isEmpty()) {
            // With another login chosen, the result is -1 and nothing is sent, not even a key
            // request.
            QCOMPARE(result->code, -1);
            QVERIFY(m_server->requests.isEmpty());
        } else {
            QCOMPARE(KeyRequests(), 1);
            QCOMPARE(m_server->requests.size(), 2);
            // The key request's first form field is XML holding the password Base64-encoded.
            const QString xml = m_server->requests.constFirst().Form().value(0).second;
            QVERIFY2(xml.contains("<password>" + Base64EncodeText(sent) + "</password>"),
                     qPrintable(xml));
        }
        // Settings are process-wide, so login and password are emptied for the next row.
        s.sName.clear();
        s.sPassword.clear();
    }

    // A forced refresh asks again although keys are cached.
    void refreshKeys() {
        const TServiceSession session = FreshSession();
        // The first call fetches and caches keys; its code only has to be other than -1.
        QVERIFY(Await(session, GetTimeZoneAction()).code != -1);
        QCOMPARE(KeyRequests(), 1);
        QObject owner;
        std::optional<int> status;
        // Changed after caching, so status 9 can only come from a new key request.
        m_keys.body = "<RESPONSE><STATUS>9</STATUS></RESPONSE>";
        session.RefreshKeys(&owner, [&](int s) { status = s; });
        QTRY_VERIFY(status.has_value());
        QCOMPARE(*status, 9);
        QCOMPARE(KeyRequests(), 2);
    }
};

QTEST_GUILESS_MAIN(TstSession)
#include "tst_session.moc"
