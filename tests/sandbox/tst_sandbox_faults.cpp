#include "testclient.h"

#include <QElapsedTimer>
#include <QTest>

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

    void badControlRequests() {
        QVERIFY(!SetFault("action=getUserBalance&kind=explode"));
        QVERIFY(!SetFault("kind=http500"));
        const auto res = m_client->Get("/control/confirmation-code?login=nobody");
        QVERIFY(res);
        QCOMPARE(res->status, 404);
    }
};

QTEST_GUILESS_MAIN(TstSandboxFaults)
#include "tst_sandbox_faults.moc"
