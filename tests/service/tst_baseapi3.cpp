#include "askrequest.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/startup.h"
#include "fakeserver.h"
#include "service/actions/api3_checkbalance.h"
#include "service/actions/api3_getaddressbook.h"
#include "service/actions/api3_getphonefromaddressbook.h"
#include "testhome.h"

#include <QCryptographicHash>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

namespace {

struct TOutcome {
    bool called = false;
    QString result;
    bool onUiThread = false;
};

// Starts a balance request with the test keys; the outcome fills in when the
// handler runs.
std::shared_ptr<TOutcome> StartBalance(QObject* context, const QString& currency = {}) {
    auto outcome = std::make_shared<TOutcome>();
    int code = -1;
    const bool started = StartForm(
        CheckBalanceAction(currency).form, {"pub", "priv"}, context,
        [outcome](const QString& result) {
            outcome->called = true;
            outcome->result = result;
            outcome->onUiThread =
                QThread::currentThread() == QCoreApplication::instance()->thread();
        },
        code);
    if (!started || code != 0)
        qFatal("start refused");
    return outcome;
}

} // namespace

class TstBaseApi3 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void cleanup() {
        SetServiceDomainForRun({});
        Settings() = TSettings();
    }

    // The worked example: the whole body, byte for byte.
    void wireForm() {
        TFakeServer server;
        SetServiceDomainForRun(server.Domain());
        QObject owner;
        const auto outcome = StartBalance(&owner);
        QTRY_VERIFY(outcome->called);
        QCOMPARE(server.requests.size(), 1);
        const TFakeServer::TRequest& request = server.requests.first();
        QCOMPARE(request.method, "POST");
        QCOMPARE(request.path, "/sms/3.0/getUserBalance");
        QCOMPARE(request.contentType, "application/x-www-form-urlencoded");
        const QByteArray sum =
            QCryptographicHash::hash("getUserBalancepub3.0priv", QCryptographicHash::Md5).toHex();
        QCOMPARE(request.body,
                 "key=pub&sum=" + sum + "&currency=&userapp=Velura%20SMS%20" +
                     QUrl::toPercentEncoding(AppVersion, {}, ".").replace(".", "%2E"));
        QCOMPARE(outcome->result, "{}");
        QVERIFY(outcome->onUiThread);
    }

    void failures_data() {
        QTest::addColumn<QString>("where"); // server, trickle, stalled, bad
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("result");
        const QByteArray json = "application/json";
        QTest::newRow("2xx: the body")
            << "server" << 201 << QByteArray("{\"a\":1}") << json << "{\"a\":1}";
        QTest::newRow("2xx with an empty body") << "server" << 200 << QByteArray() << json << "";
        QTest::newRow("UTF-8 declared as Latin-1")
            << "server" << 200 << QString("{\"t\":\"Привіт €\"}").toUtf8()
            << QByteArray("text/html; charset=ISO-8859-1") << "{\"t\":\"Привіт €\"}";
        QTest::newRow("broken UTF-8") << "server" << 200 << QByteArray("{\"t\":\"\xFF\"}") << json
                                      << QStringLiteral("{\"t\":\"\uFFFD\"}");
        QTest::newRow("unknown declared charset")
            << "server" << 200 << QString("{\"t\":\"ё\"}").toUtf8()
            << QByteArray("text/plain; charset=x-nonsense") << "{\"t\":\"ё\"}";
        QTest::newRow("redirect not followed") << "server" << 302 << QByteArray() << json << "-401";
        // A refusal the service explains goes to the decoders; one it does not
        // explain says what it can.
        QTest::newRow("4xx with the service's JSON: the body")
            << "server" << 413 << QByteArray("\xEF\xBB\xBF {\"error\":\"Too big\",\"code\":207}")
            << json << " {\"error\":\"Too big\",\"code\":207}";
        QTest::newRow("413 with a page") << "server" << 413 << QByteArray("<html>Too big</html>")
                                         << QByteArray("text/html") << "-405";
        QTest::newRow("413 with nothing") << "server" << 413 << QByteArray() << json << "-405";
        QTest::newRow("404 with a page") << "server" << 404 << QByteArray("<html>Gone</html>")
                                         << QByteArray("text/html") << "-401";
        QTest::newRow("no connection within the connect time-out")
            << "stalled" << 0 << QByteArray() << json << "-401";
        QTest::newRow("domain that makes no URL") << "bad" << 0 << QByteArray() << json << "-403";
        // The limit is set to 1 MB below.
        QTest::newRow("answer over the size limit")
            << "server" << 200 << QByteArray((1 << 20) + 1, 'x') << json << "-401";
        // Large answers are decoded off the UI thread; the handler still runs on it.
        QTest::newRow("large UTF-8 answer")
            << "server" << 200 << QString(300'000, u'ї').toUtf8() << json << QString(300'000, u'ї');
        QTest::newRow("answer at the size limit")
            << "server" << 200 << QByteArray(1 << 20, 'x') << json << QString(1 << 20, u'x');
        // Each byte resets the silence timer; the deadline (2 s) still ends it.
        QTest::newRow("answer trickled past the deadline")
            << "trickle" << 200 << QByteArray(100, 'x') << json << "-401";
    }
    void failures() {
        QFETCH(QString, where);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, result);
        // The connect time-out short, the transfer time-out far beyond the wait.
        Settings().iConnectTimeout = 1;
        Settings().iTransferTimeout = 60;
        Settings().iRequestDeadline = 2;
        Settings().iMaxAnswerMB = 1;
        TFakeServer server;
        if (where == "trickle")
            server.mode = TFakeServer::TMode::Trickle;
        server.answerFor = [&](const TFakeServer::TRequest&) {
            return TFakeServer::TAnswer{status, body, contentType};
        };
        TStalledPort stalled;
        if (where == "server" || where == "trickle")
            SetServiceDomainForRun(server.Domain());
        else if (where == "stalled")
            SetServiceDomainForRun(stalled.Domain());
        else
            SetServiceDomainForRun("bad domain");
        QObject owner;
        const auto outcome = StartBalance(&owner);
        // The handler never runs inside the start operation.
        QVERIFY(!outcome->called);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->called, 10'000);
        QCOMPARE(outcome->result, result);
        QVERIFY(outcome->onUiThread);

        // Taken as bytes: the body as it came, a failure as its number's text.
        auto bytes = std::make_shared<std::optional<QByteArray>>();
        int code = -1;
        QVERIFY(StartForm(CheckBalanceAction({}).form, {"pub", "priv"}, &owner,
                          TBytesHandler{[bytes](const QByteArray& answer) { *bytes = answer; }},
                          code));
        QTRY_VERIFY_WITH_TIMEOUT(bytes->has_value(), 10'000);
        QCOMPARE(**bytes, result == QString::fromUtf8(body) ? body : result.toUtf8());
    }

    // An action that answers no list is held to 1 MB whatever the configured
    // limit; a list answer goes by that limit. One phone is no list, a book is.
    void answerLimitPerAction_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("taken");
        const int small = int(kSmallAnswerBytes);
        QTest::newRow("balance at 1 MB") << "balance" << small << true;
        QTest::newRow("balance past 1 MB") << "balance" << small + 1 << false;
        QTest::newRow("one phone past 1 MB") << "one phone" << small + 1 << false;
        QTest::newRow("books, 3 MB") << "books" << 3 * small << true;
        QTest::newRow("phones of a book, 3 MB") << "phones" << 3 * small << true;
        QTest::newRow("books past the configured limit") << "books" << 4 * small + 1 << false;
    }
    void answerLimitPerAction() {
        QFETCH(QString, action);
        QFETCH(int, size);
        QFETCH(bool, taken);
        Settings().iMaxAnswerMB = 4;
        TFakeServer server;
        const QByteArray body(size, 'x');
        server.answerFor = [&](const TFakeServer::TRequest&) {
            return TFakeServer::TAnswer{200, body, "application/json"};
        };
        SetServiceDomainForRun(server.Domain());
        QObject owner;
        std::optional<QString> result;
        const auto handler = [&result](const QString& answer) { result = answer; };
        int code = -1;
        if (action == "balance")
            QVERIFY(StartForm(CheckBalanceAction({}).form, {"pub", "priv"}, &owner, handler, code));
        else if (action == "books")
            QVERIFY(
                StartForm(GetAddressBookAction({}).form, {"pub", "priv"}, &owner, handler, code));
        else
            QVERIFY(
                StartForm(GetPhoneFromAddressBookAction("7", action == "one phone" ? "5" : "").form,
                          {"pub", "priv"}, &owner, handler, code));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20'000);
        QCOMPARE(result->size(), taken ? size : 4);
        if (!taken)
            QCOMPARE(*result, "-401");
    }

    // A connection closed halfway through the announced body is a failed transfer,
    // also when the part that came is more than the reply's read buffer holds.
    void cutAnswer_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << 40;
        QTest::newRow("beyond the read buffer") << (6 << 20);
    }
    void cutAnswer() {
        QFETCH(int, size);
        Settings().iMaxAnswerMB = 16;
        TFakeServer server;
        server.mode = TFakeServer::TMode::Cut;
        server.answerFor = [size](const TFakeServer::TRequest&) {
            return TFakeServer::TAnswer{200, QByteArray(size, 'x'), "application/json"};
        };
        SetServiceDomainForRun(server.Domain());
        QObject owner;
        const auto outcome = StartBalance(&owner);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->called, 20'000);
        QCOMPARE(outcome->result, "-401");
    }

    // An answer over the limit is refused as it comes, not when a time-out ends it:
    // the time-outs here are far beyond the wait.
    void answerOverLimit_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("streamBytes");
        QTest::newRow("2 GB announced, a short body, the rest held back")
            << int(TFakeServer::TMode::Announce) << (qint64(2) << 30) << qint64(0);
        QTest::newRow("1 MB and a byte announced")
            << int(TFakeServer::TMode::Announce) << qint64((1 << 20) + 1) << qint64(0);
        QTest::newRow("no length, streamed past the limit")
            << int(TFakeServer::TMode::Stream) << qint64(0) << (qint64(256) << 20);
        // It all comes at once, then nothing: no later progress report could stop it.
        QTest::newRow("no length, 2 MB, then held")
            << int(TFakeServer::TMode::Stream) << qint64(0) << qint64(2 << 20);
    }
    void answerOverLimit() {
        QFETCH(int, mode);
        QFETCH(qint64, announced);
        QFETCH(qint64, streamBytes);
        Settings().iTransferTimeout = 3600;
        Settings().iRequestDeadline = 3600;
        Settings().iMaxAnswerMB = 1;
        TFakeServer server;
        server.mode = TFakeServer::TMode(mode);
        server.announced = announced;
        server.streamBytes = streamBytes;
        server.answerFor = [](const TFakeServer::TRequest&) {
            return TFakeServer::TAnswer{200, QByteArray(64 << 10, 'x'), "application/json"};
        };
        SetServiceDomainForRun(server.Domain());
        QObject owner;
        const auto outcome = StartBalance(&owner);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->called, 30'000);
        QCOMPARE(outcome->result, "-401");
        // A streamed answer is left at the limit: what was sent is no more than
        // that and what the socket buffers on both sides hold.
        QVERIFY(server.streamed < (16 << 20));
    }

    // The connect time-out ends with the connection: a slow answer still arrives.
    void answerAfterConnectTimeout() {
        Settings().iConnectTimeout = 1;
        TFakeServer server;
        server.mode = TFakeServer::TMode::Hold;
        SetServiceDomainForRun(server.Domain());
        QObject owner;
        const auto outcome = StartBalance(&owner);
        QTRY_COMPARE(server.requests.size(), 1);
        QTest::qWait(1500);
        server.Release(0);
        QTRY_VERIFY(outcome->called);
        QCOMPARE(outcome->result, "{}");
    }

    // Three requests at once; each handler gets its own answer, in the order the
    // answers come.
    void severalInFlight() {
        TFakeServer server;
        server.mode = TFakeServer::TMode::Hold;
        server.answerFor = [](const TFakeServer::TRequest& request) {
            return TFakeServer::TAnswer{200, request.Form().at(2).second.toUtf8(), "text/plain"};
        };
        SetServiceDomainForRun(server.Domain());
        QObject owner;
        QStringList order;
        std::vector<std::shared_ptr<TOutcome>> outcomes;
        for (const QString currency : {"A", "B", "C"})
            outcomes.push_back(StartBalance(&owner, currency));
        QTRY_COMPARE(server.requests.size(), 3);
        for (const int index : {2, 0, 1}) {
            server.Release(index);
            const QString currency = server.requests.at(index).Form().at(2).second;
            QTRY_VERIFY(std::any_of(outcomes.begin(), outcomes.end(), [&](const auto& o) {
                return o->called && o->result == currency;
            }));
        }
        for (const auto& outcome : outcomes)
            QVERIFY(outcome->called);
        QCOMPARE(outcomes[0]->result, "A");
        QCOMPARE(outcomes[1]->result, "B");
        QCOMPARE(outcomes[2]->result, "C");
    }

    // A view closed while its request runs is never called back.
    void ownerDestroyedFirst() {
        TFakeServer server;
        server.mode = TFakeServer::TMode::Hold;
        SetServiceDomainForRun(server.Domain());
        auto* doomed = new QObject;
        QObject survivor;
        const auto dropped = StartBalance(doomed);
        QTRY_COMPARE(server.requests.size(), 1);
        const auto later = StartBalance(&survivor);
        QTRY_COMPARE(server.requests.size(), 2);
        delete doomed;
        server.Release(0);
        QTest::qWait(50);
        server.Release(1);
        QTRY_VERIFY(later->called);
        QVERIFY(!dropped->called);
    }
};

QTEST_GUILESS_MAIN(TstBaseApi3)
#include "tst_baseapi3.moc"
