/*
 * Checks the key fetch through AwaitKeys against a TFakeServer: the form it posts, how each XML
 * answer maps to ok, status and keys, and when the cached keys are kept, served or cleared. Each
 * test gets a new server, which answers with whatever m_status and m_answer hold when the request
 * arrives, so a test sets them before each Fetch. init points the configured service domain at
 * that server, and cleanup resets the domain and the host override. A non-forced fetch may be
 * served from the cache without any request.
 */
#include "awaitcall.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/startup.h"
#include "fakeserver.h"
#include "service/apikeys.h"
#include "service/formpost.h"
#include "testhome.h"

#include <QTest>
#include <QTimer>

namespace {

// Flattens TKeysResult into plain fields that the tests compare directly.
struct TKeys {
    bool ok = false;
    int status = 0;
    bool cached = false;
    QString publicKey;
    QString privateKey;
};

// Blocks until the key request finishes. force passes through to AwaitKeys, and the defaults are
// the account that PrimeCache caches keys for.
TKeys Fetch(bool force, const QString& login = "demo", const QString& password = "secret") {
    const TKeysResult result = AwaitKeys(login, password, force);
    return {result.ok, result.status, result.cached, result.keys.publicKey, result.keys.privateKey};
}

// Wraps inner tags in the envelope the answer is read from; keys count only inside RESPONSE, as
// the rows below show.
QByteArray Response(const QByteArray& inner) {
    return "<?xml version=\"1.0\"?><SMS><RESPONSE>" + inner + "</RESPONSE></SMS>";
}

} // namespace

class TstApiKeys : public QObject {
    Q_OBJECT

    TFakeServer* m_server = nullptr;
    // Body and HTTP status that the fake server returns for every request; a test sets them before
    // a fetch to choose its answer.
    QByteArray m_answer;
    int m_status = 200;

    // Fills the cache with known keys, then answers with the row's text.
    void PrimeCache() {
        m_answer = Response("<STATUS>0</STATUS><PUBLICKEY>CachedPub</PUBLICKEY>"
                            "<PRIVATEKEY>CachedPriv</PRIVATEKEY>");
        QVERIFY(Fetch(true).ok);
    }

private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void init() {
        m_server = new TFakeServer;
        // The lambda reads the fields when a request arrives, not when it is made, so later
        // changes apply to the next request.
        m_server->answerFor = [this](const TFakeServer::TRequest&) {
            return TFakeServer::TAnswer{m_status, m_answer, "text/xml"};
        };
        // Reset for each test because answers() raises it to 500.
        m_status = 200;
        // The key request takes the configured domain; "host.txt" does not redirect it.
        Settings().sServiceDomain = m_server->Domain();
        HostOverride = "host-file.invalid";
    }
    void cleanup() {
        delete m_server;
        // Clears the override and the run's service domain so neither carries into the next test.
        HostOverride.clear();
        SetServiceDomainForRun({});
    }

    void requestText() {
        m_answer = Response("<PUBLICKEY>p</PUBLICKEY><PRIVATEKEY>q</PRIVATEKEY>");
        // A login with XML markup characters and a non-ASCII password show how each is encoded in
        // the form.
        QVERIFY(Fetch(true, "Ann <a&b>", "пароль1").ok);
        QCOMPARE(m_server->requests.size(), 1);
        const TFakeServer::TRequest& request = m_server->requests.first();
        QCOMPARE(request.path, "/members/sms/xml.php");
        QCOMPARE(request.contentType, "application/x-www-form-urlencoded");
        const auto form = request.Form();
        QCOMPARE(form.size(), 1);
        QCOMPARE(form.first().first, "XML");
        // The login goes into the XML as given, unescaped, while the password is Base64 of its
        // UTF-8 bytes. Lines end with CRLF, and the whole document is the one form field XML.
        QCOMPARE(form.first().second,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SMS>\r\n<operations>\r\n"
                 "<operation>GETKEYS</operation>\r\n</operations>\r\n<authentification>\r\n"
                 "<username>Ann <a&b></username>\r\n"
                 "<password>" +
                     QString::fromLatin1(QString("пароль1").toUtf8().toBase64()) +
                     "</password>\r\n<userapp>Lqgmvq_DIW_4_35</userapp>\r\n"
                     "</authentification>\r\n</SMS>\r\n");
    }

    void answers_data() {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("publicKey");
        QTest::addColumn<QString>("privateKey");
        QTest::addColumn<QString>("cachedPublicKey"); // empty: the cache is cleared
        QTest::newRow("keys") << 200
                              << Response("<STATUS>0</STATUS><PUBLICKEY>PubK</PUBLICKEY>"
                                          "<PRIVATEKEY>PrivK</PRIVATEKEY>")
                              << true << 0 << "PubK"
                              << "PrivK"
                              << "PubK";
        // Tag names match regardless of case, the closing RESPONSE tag included, and blanks around
        // the status number are ignored, but the key text keeps its case.
        QTest::newRow("lower-case tags, keys keep their case")
            << 200
            << QByteArray("<response><publickey>aBc</publickey><privatekey>DeF</privatekey>"
                          "<status> 0 </status></Response>")
            << true << 0 << "aBc"
            << "DeF"
            << "aBc";
        QTest::newRow("keys with a status") << 200
                                            << Response("<STATUS>5</STATUS><PUBLICKEY>P5</"
                                                        "PUBLICKEY><PRIVATEKEY>Q5</PRIVATEKEY>")
                                            << true << 5 << "P5"
                                            << "Q5"
                                            << "P5";
        // A status with no keys fails, reports that status and empties the cache, so the next
        // non-forced fetch asks the server again.
        QTest::newRow("status without keys clears the cache")
            << 200 << Response("<STATUS>7</STATUS>") << false << 7 << ""
            << ""
            << "";
        // A single key fails with kKeysMissing, yet the result still carries the key that was
        // found.
        QTest::newRow("one key only")
            << 200 << Response("<PUBLICKEY>P</PUBLICKEY>") << false << int(kKeysMissing) << "P"
            << ""
            << "";
        QTest::newRow("status that is no number")
            << 200 << Response("<STATUS>x</STATUS>") << false << int(kKeysMissing) << ""
            << ""
            << "";
        QTest::newRow("status 0 without keys is a failure")
            << 200 << Response("<STATUS>0</STATUS>") << false << int(kKeysMissing) << ""
            << ""
            << "";
        // Keys outside RESPONSE do not count, while the status inside it does.
        QTest::newRow("keys outside RESPONSE are ignored")
            << 200
            << QByteArray("<PUBLICKEY>out</PUBLICKEY><PRIVATEKEY>out</PRIVATEKEY>"
                          "<RESPONSE><STATUS>3</STATUS></RESPONSE>")
            << false << 3 << ""
            << ""
            << "";
        // Without a closed RESPONSE the status is -2 and the cache survives, as it also does for
        // the HTTP errors below.
        QTest::newRow("no RESPONSE leaves the cache")
            << 200 << QByteArray("<html>maintenance</html>") << false << -2 << ""
            << ""
            << "CachedPub";
        QTest::newRow("RESPONSE never closed")
            << 200 << QByteArray("<RESPONSE><PUBLICKEY>P</PUBLICKEY>") << false << -2 << ""
            << ""
            << "CachedPub";
        // A 404 reports the PostFailure HTTP error code, while the 500 row expects 500 itself.
        QTest::newRow("not found, as from a wrong address")
            << 404 << QByteArray("<html>Not Found</html>") << false
            << PostFailure::kHttpError.toInt() << ""
            << ""
            << "CachedPub";
        QTest::newRow("HTTP error leaves the cache")
            << 500 << Response("<PUBLICKEY>P</PUBLICKEY><PRIVATEKEY>Q</PRIVATEKEY>") << false << 500
            << ""
            << ""
            << "CachedPub";
    }
    void answers() {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(int, status);
        QFETCH(QString, publicKey);
        QFETCH(QString, privateKey);
        QFETCH(QString, cachedPublicKey);
        // Each row starts from keys cached under the default account.
        PrimeCache();
        m_status = httpStatus;
        m_answer = answer;
        const TKeys keys = Fetch(true);
        QCOMPARE(keys.ok, ok);
        QCOMPARE(keys.status, status);
        QCOMPARE(keys.publicKey, publicKey);
        QCOMPARE(keys.privateKey, privateKey);

        // Not forced: the cache answers without a request, or it is empty and asks.
        m_status = 500;
        const qsizetype before = m_server->requests.size();
        const TKeys again = Fetch(false);
        QCOMPARE(again.publicKey, cachedPublicKey);
        // With the server now failing, a cache hit makes no request and returns CachedPub or the
        // row's new key. An empty cache costs exactly one request, and its failure returns no key.
        QCOMPARE(m_server->requests.size(), before + (cachedPublicKey.isEmpty() ? 1 : 0));
        if (!cachedPublicKey.isEmpty())
            QVERIFY(again.cached);
    }

    // The cache serves the login and password it was fetched with; any other
    // pair asks again, so a changed password that is wrong says so.
    void cacheServesTheSameAccountOnly() {
        // After priming, the same login and password are served from the cache with no request.
        PrimeCache();
        const qsizetype before = m_server->requests.size();
        const TKeys same = Fetch(false);
        QVERIFY(same.ok);
        QCOMPARE(same.publicKey, "CachedPub");
        QCOMPARE(same.privateKey, "CachedPriv");
        QCOMPARE(m_server->requests.size(), before);

        m_answer = Response("<STATUS>3</STATUS>");
        // A different password bypasses the cache, and the server's status 3 comes back as the
        // failure.
        const TKeys changed = Fetch(false, "demo", "changed");
        QVERIFY(!changed.ok);
        QCOMPARE(changed.status, 3);
        QCOMPARE(m_server->requests.size(), before + 1);
        // The refusal cleared the cache: the old password asks again too.
        m_answer = Response("<PUBLICKEY>P2</PUBLICKEY><PRIVATEKEY>Q2</PRIVATEKEY>");
        QCOMPARE(Fetch(false).publicKey, "P2");
        QCOMPARE(m_server->requests.size(), before + 2);

        // The same account on another service address has other keys.
        TFakeServer other;
        other.answerFor = [](const TFakeServer::TRequest&) {
            return TFakeServer::TAnswer{
                200, Response("<PUBLICKEY>P3</PUBLICKEY><PRIVATEKEY>Q3</PRIVATEKEY>"), "text/xml"};
        };
        // Switching the run's domain to a second server makes the cached keys miss even for the
        // same account, so exactly one request reaches that server.
        SetServiceDomainForRun(other.Domain());
        QCOMPARE(Fetch(false).publicKey, "P3");
        QCOMPARE(other.requests.size(), 1);
    }

    void emptyLoginOrPassword_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("no login") << ""
                                  << "secret";
        QTest::newRow("no password") << "demo"
                                     << "";
    }
    void emptyLoginOrPassword() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        // An empty login or password fails with -1 before anything is sent, even when forced.
        const TKeys keys = Fetch(true, login, password);
        QVERIFY(!keys.ok);
        QCOMPARE(keys.status, -1);
        QVERIFY(m_server->requests.isEmpty());
    }

    void unreachable() {
        // Opens and closes a server only to get a port with no listener. The server created
        // afterwards is not the configured one; it gives cleanup an object to delete.
        delete m_server;
        m_server = new TFakeServer; // a fresh port...
        Settings().sServiceDomain = m_server->Domain();
        delete m_server; // ...on which nobody listens any more
        m_server = new TFakeServer;
        const TKeys keys = Fetch(true);
        QVERIFY(!keys.ok);
        // The same code, and so the same words, as any other request's.
        QCOMPARE(keys.status, PostFailure::kNetworkError.toInt());
    }

    // Timers keep running while the caller waits for the keys.
    void eventsFlowWhileWaiting() {
        // Hold keeps the request unanswered until the single shot releases it after 300 ms. A 10
        // ms ticker could fire about 30 times in that wait, so at least 5 ticks shows the event
        // loop runs while the fetch waits.
        m_server->mode = TFakeServer::TMode::Hold;
        m_answer = Response("<PUBLICKEY>P</PUBLICKEY><PRIVATEKEY>Q</PRIVATEKEY>");
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        QTimer::singleShot(300, [this] { m_server->Release(0); });
        QVERIFY(Fetch(true).ok);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    }
};

QTEST_GUILESS_MAIN(TstApiKeys)
#include "tst_apikeys.moc"
