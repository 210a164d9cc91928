#include "testclient.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A client that sends the start of a request and never the rest.
struct TSocket {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    TSocket() = default;
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    ~TSocket() { ::close(fd); }
};

} // namespace

// Faults are set through the control endpoint, as the client's tests will do.
class TstSandboxFaults : public QObject {
    Q_OBJECT
    TSandboxFixture m_sandbox;
    std::unique_ptr<TTestClient> m_client;

    bool SetFault(const std::string& query) {
        const auto res = m_client->Post("/control/fault?" + query, "");
        return res && res->status == 200;
    }

    httplib::Result Balance() {
        const QString sum = m_client->Sum("getUserBalance", {{"currency", ""}}, {"currency", "key"},
                                          m_client->privateKey);
        return m_client->Post("/sms/3.0/getUserBalance",
                              "key=" + m_client->publicKey.toStdString() +
                                  "&sum=" + sum.toStdString() + "&currency=");
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_sandbox.Start(QString()));
        m_client = std::make_unique<TTestClient>(m_sandbox.server.Port());
        QCOMPARE(m_client->FetchKeys(m_sandbox.options.demoLogin, m_sandbox.options.demoPassword),
                 0);
    }
    void cleanup() { m_client->Post("/control/faults/clear", ""); }

    void fault_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("status");    // -1: no answer at all
        QTest::addColumn<QString>("check"); // "json", "notjson", "code:N", "size:N"
        QTest::newRow("500") << QByteArray("kind=http500") << 500 << "notjson";
        QTest::newRow("404") << QByteArray("kind=http404") << 404 << "notjson";
        QTest::newRow("cut") << QByteArray("kind=cut") << -1 << "";
        QTest::newRow("not json") << QByteArray("kind=notjson") << 200 << "notjson";
        QTest::newRow("error code") << QByteArray("kind=error&code=42") << 200 << "code:42";
        QTest::newRow("huge") << QByteArray("kind=huge&bytes=3000000") << 200 << "size:3000000";
        QTest::newRow("delay") << QByteArray("kind=delay&ms=300") << 200 << "json";
        QTest::newRow("trickle") << QByteArray("kind=trickle&ms=5&bytes=40") << 200 << "size:40";
    }
    void fault() {
        QFETCH(QByteArray, query);
        QFETCH(int, status);
        QFETCH(QString, check);
        QVERIFY(SetFault("action=getUserBalance&" + query.toStdString()));
        QElapsedTimer timer;
        timer.start();
        const auto res = Balance();
        if (status < 0) {
            QVERIFY(!res);
        } else {
            QVERIFY(res);
            QCOMPARE(res->status, status);
            const QJsonObject answer = ParseObject(res->body);
            if (check == "json") {
                QVERIFY(answer.value("result").toObject().contains("balance_currency"));
                QVERIFY(timer.elapsed() >= 300);
            } else if (check == "notjson") {
                QVERIFY(answer.isEmpty());
            } else if (check.startsWith("code:")) {
                QCOMPARE(ErrorCode(answer), check.mid(5).toInt());
            } else {
                QCOMPARE(qsizetype(res->body.size()), check.mid(5).toLongLong());
                QVERIFY(answer.contains("result"));
            }
        }
        // Only the next answer was touched.
        const auto after = Balance();
        QVERIFY(after);
        QCOMPARE(after->status, 200);
    }

    void countAndScope() {
        QVERIFY(SetFault("action=getUserBalance&kind=http500&count=2"));
        const auto other = m_client->Call("gettimezone", {}, {"key"});
        QVERIFY(other.contains("result"));
        QCOMPARE(Balance()->status, 500);
        QCOMPARE(Balance()->status, 500);
        QCOMPARE(Balance()->status, 200);

        QVERIFY(SetFault("action=*&kind=error&code=7"));
        QCOMPARE(ErrorCode(m_client->Call("gettimezone", {}, {"key"})), 7);

        TFault fault;
        fault.kind = TFaultKind::NotJson;
        m_sandbox.server.InjectFault("GETKEYS", fault);
        QCOMPARE(m_client->FetchKeys(m_sandbox.options.demoLogin, m_sandbox.options.demoPassword),
                 -2);
        QCOMPARE(m_client->FetchKeys(m_sandbox.options.demoLogin, m_sandbox.options.demoPassword),
                 0);
    }

    void badControlRequests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("says"); // a word of the refusal's text
        QTest::newRow("unknown fault")
            << QByteArray("fault?action=getUserBalance&kind=explode") << "kind";
        QTest::newRow("fault without action") << QByteArray("fault?kind=http500") << "action";
        QTest::newRow("count not a number")
            << QByteArray("fault?action=getUserBalance&kind=http500&count=many") << "count";
        QTest::newRow("delay out of range")
            << QByteArray("fault?action=getUserBalance&kind=delay&ms=-5") << "ms";
        QTest::newRow("clock beyond 64 bits")
            << QByteArray("clock?advance=99999999999999999999") << "advance";
        QTest::newRow("clock a millennium on")
            << QByteArray("clock?advance=31622400000") << "advance";
        QTest::newRow("balance nan")
            << QByteArray("balance?login=demo@velura.example&amount=nan") << "amount";
        QTest::newRow("balance inf")
            << QByteArray("balance?login=demo@velura.example&amount=inf") << "amount";
        QTest::newRow("balance huge")
            << QByteArray("balance?login=demo@velura.example&amount=1e300") << "amount";
        QTest::newRow("balance unknown login")
            << QByteArray("balance?login=nobody&amount=5") << "login";
    }
    void badControlRequests() {
        QFETCH(QByteArray, request);
        QFETCH(QString, says);
        const auto clockBefore = m_client->Post("/control/clock", "");
        const auto res = m_client->Post("/control/" + request.toStdString(), "");
        QVERIFY(res);
        QCOMPARE(res->status, 400);
        const QString text = ParseObject(res->body).value("error").toString();
        QVERIFY2(text.contains(says, Qt::CaseInsensitive), qPrintable(text));
        // Nothing changed: the clock stays where it was ("now" moves on by itself).
        const auto offset = [](const std::string& body) {
            return ParseObject(body).value("offset").toInteger();
        };
        QCOMPARE(offset(m_client->Post("/control/clock", "")->body), offset(clockBefore->body));
    }

    void clockMovesBothWays() {
        const auto on = m_client->Post("/control/clock?advance=3600", "");
        QVERIFY(on);
        QCOMPARE(ParseObject(on->body).value("offset").toInteger(), 3600);
        const auto back = m_client->Post("/control/clock?advance=-3600", "");
        QCOMPARE(ParseObject(back->body).value("offset").toInteger(), 0);
    }

    // Slow senders and idle keep-alive connections each keep a worker of the
    // sandbox; others must still be answered.
    void slowAndIdleClients() {
        std::vector<TSocket> slow(8);
        for (TSocket& socket : slow) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(m_sandbox.server.Port());
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            QVERIFY(::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) ==
                    0);
            const std::string head = "POST /sms/3.0/getUserBalance HTTP/1.1\r\nX-Slow: ";
            QVERIFY(::send(socket.fd, head.data(), head.size(), 0) == ssize_t(head.size()));
        }
        std::vector<std::unique_ptr<httplib::Client>> idle;
        for (int i = 0; i < 200; ++i) {
            auto client = std::make_unique<httplib::Client>("127.0.0.1", m_sandbox.server.Port());
            client->set_keep_alive(true);
            const auto res = client->Get("/newversioncheck.php?soft=sms");
            QVERIFY(res);
            idle.push_back(std::move(client));
        }
        const auto res = Balance();
        QVERIFY(res);
        QCOMPARE(res->status, 200);
    }
};

QTEST_GUILESS_MAIN(TstSandboxFaults)
#include "tst_sandbox_faults.moc"
