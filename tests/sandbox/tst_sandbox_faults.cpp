#include "testclient.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A client that writes raw bytes: requests no HTTP library would send, or would
// send whole.
struct TSocket {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    bool connected = false;
    std::string received;

    explicit TSocket(quint16 port) {
        // A test that waits in vain fails instead of hanging.
        const timeval wait{30, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    ~TSocket() { ::close(fd); }

    bool Send(const std::string& bytes) {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    }
    // No more from this side: the server sees the end of what was sent.
    void EndSending() { ::shutdown(fd, SHUT_WR); }
    // The status of the answer; 0 when the connection ends without one.
    int Status() {
        while (received.find("\r\n\r\n") == std::string::npos && Receive()) {
        }
        return received.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(received.c_str() + 9) : 0;
    }
    // Reads until the server closes the connection; false when it stays open.
    bool ReadToEnd() {
        while (Receive()) {
        }
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }
    // The server has closed the connection (an answer may have come first).
    bool ClosedByServer() {
        char byte = 0;
        for (;;) {
            const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
            if (n > 0)
                received.push_back(byte);
            else
                return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }

private:
    bool Receive() {
        char buffer[4096];
        errno = 0;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            received.append(buffer, size_t(n));
        return n > 0;
    }
};

std::string PostHead(const std::string& path, const std::string& length) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length + "\r\n\r\n";
}

// One chunk of a chunked body; `after` is what should be its closing line break.
std::string Chunked(const std::string& body, const std::string& after = "\r\n") {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    return size + body + after;
}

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
        // Far beyond any wait here: slow clients stay until a test lets them go.
        m_sandbox.options.headerTimeoutMs = 600'000;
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

    // Slow senders, more than there are workers, and idle keep-alive
    // connections keep no worker of the sandbox while they wait: others are
    // answered while they hold on.
    void slowAndIdleClients() {
        // Each connection takes a descriptor on both ends, in this process.
        rlimit files{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &files), 0);
        files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &files), 0);
        const quint16 port = m_sandbox.server.Port();
        std::mutex mutex;
        std::vector<std::unique_ptr<TSocket>> slow;
        // One more header byte now and then keeps each of them short of every
        // silence time-out, from its first byte on.
        std::atomic<bool> done = false;
        std::thread trickle([&] {
            while (!done) {
                {
                    std::lock_guard lock(mutex);
                    for (const auto& socket : slow)
                        socket->Send("a");
                }
                for (int i = 0; i < 5 && !done; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        for (int i = 0; i < 600; ++i) {
            auto socket = std::make_unique<TSocket>(port);
            QVERIFY(socket->connected);
            QVERIFY(socket->Send("POST /sms/3.0/getUserBalance HTTP/1.1\r\nX-Slow: "));
            std::lock_guard lock(mutex);
            slow.push_back(std::move(socket));
        }
        std::vector<std::unique_ptr<httplib::Client>> idle;
        bool allServed = true;
        for (int i = 0; i < 200 && allServed; ++i) {
            auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
            client->set_keep_alive(true);
            allServed = bool(client->Get("/newversioncheck.php?soft=sms"));
            idle.push_back(std::move(client));
        }
        const auto res = Balance();
        done = true;
        trickle.join();
        QVERIFY(allServed);
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        for (const auto& socket : slow)
            QVERIFY(!socket->ClosedByServer());
    }

    // A client gets so long for its headers, and for its body, however steadily it
    // trickles them.
    void slowRequestIsCut_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("headers") << QByteArray("POST /sms/3.0/getUserBalance HTTP/1.1\r\nX-Slow: ");
        QTest::newRow("body") << QByteArray::fromStdString(
            PostHead("/sms/3.0/getUserBalance", "Content-Length: 600"));
    }
    void slowRequestIsCut() {
        QFETCH(QByteArray, head);
        TSandboxFixture sandbox;
        sandbox.options.headerTimeoutMs = 1000;
        QVERIFY(sandbox.Start(QString()));
        TSocket socket(sandbox.server.Port());
        QVERIFY(socket.Send(head.toStdString()));
        int sent = 0;
        for (; sent < 600 && socket.Send("a") && !socket.ClosedByServer(); ++sent)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QVERIFY2(sent < 600, "the server waited for the whole request");
        QVERIFY(socket.ReadToEnd());
    }

    // Bodies in memory at once share a budget (1 MB here): a request that does not
    // fit is refused at its headers, before its body is sent.
    void bodyBudget_data() {
        QTest::addColumn<bool>("othersHold"); // another client holds 600 KB of it
        QTest::addColumn<bool>("chunked");    // no length announced: counted as it comes
        QTest::addColumn<int>("status");
        QTest::newRow("fits") << false << false << 200;
        QTest::newRow("fits, chunked") << false << true << 200;
        QTest::newRow("over what is left") << true << false << 503;
        QTest::newRow("over what is left, chunked") << true << true << 503;
    }
    void bodyBudget() {
        QFETCH(bool, othersHold);
        QFETCH(bool, chunked);
        QFETCH(int, status);
        TSandboxFixture sandbox;
        sandbox.options.bodyBudgetBytes = 1 << 20;
        QVERIFY(sandbox.Start(QString()));
        const quint16 port = sandbox.server.Port();
        const std::string path = "/sms/3.0/getUserBalance";
        const std::string body(600 << 10, 'x');
        const std::string length = "Content-Length: " + std::to_string(body.size());
        // The status of a whole request with that body.
        const auto post = [&] {
            TSocket client(port);
            client.Send(PostHead(path, length) + body);
            return client.Status();
        };
        auto holder = std::make_unique<TSocket>(port);
        if (othersHold) {
            const auto hold = [&] { return holder->Send(PostHead(path, length) + "x"); };
            QVERIFY(hold());
            // Its share is taken once the server has read its headers. Should a
            // probe have held the budget just then, the holder was refused: the
            // holder comes again.
            QTRY_VERIFY([&] {
                if (holder->ClosedByServer()) {
                    holder = std::make_unique<TSocket>(port);
                    return !hold();
                }
                return post() == 503;
            }());
        }
        TSocket socket(port);
        if (chunked) {
            QVERIFY(socket.Send(PostHead(path, "Transfer-Encoding: chunked")));
            for (size_t at = 0; at < body.size() && socket.Send(Chunked(body.substr(at, 4096)));
                 at += 4096) {
            }
            socket.Send("0\r\n\r\n");
        } else {
            QVERIFY(socket.Send(PostHead(path, length)));
            // Refused without a byte of the body.
            if (status != 503)
                QVERIFY(socket.Send(body));
        }
        QCOMPARE(socket.Status(), status);

        // The holder's share comes back when it leaves.
        holder->EndSending();
        QTRY_COMPARE(post(), 200);
    }

    void bodyOverTheWholeBudget() {
        TSandboxFixture sandbox;
        sandbox.options.bodyBudgetBytes = 1 << 20;
        QVERIFY(sandbox.Start(QString()));
        TSocket socket(sandbox.server.Port());
        QVERIFY(socket.Send(PostHead("/sms/3.0/getUserBalance", "Content-Length: 2000000")));
        QCOMPARE(socket.Status(), 413);
        QVERIFY(socket.ReadToEnd());
    }

    // A body that ends before it is whole is refused, not answered as if complete.
    void truncatedBody_data() {
        QTest::addColumn<QString>("framing");
        QTest::addColumn<int>("status");
        QTest::newRow("whole, with a length") << "length" << 200;
        QTest::newRow("whole, chunked") << "chunked" << 200;
        QTest::newRow("shorter than its length") << "short" << 400;
        QTest::newRow("chunked, the last chunk missing") << "no last chunk" << 400;
        QTest::newRow("chunked, a chunk longer than said") << "long chunk" << 400;
    }
    void truncatedBody() {
        QFETCH(QString, framing);
        QFETCH(int, status);
        const QString sum = m_client->Sum("getUserBalance", {{"currency", ""}}, {"currency", "key"},
                                          m_client->privateKey);
        const std::string body =
            "key=" + m_client->publicKey.toStdString() + "&sum=" + sum.toStdString() + "&currency=";
        const std::string path = "/sms/3.0/getUserBalance";
        std::string request;
        if (framing == "length")
            request = PostHead(path, "Content-Length: " + std::to_string(body.size())) + body;
        else if (framing == "short")
            request = PostHead(path, "Content-Length: " + std::to_string(body.size() + 10)) + body;
        else
            request = PostHead(path, "Transfer-Encoding: chunked") +
                      (framing == "long chunk" ? Chunked(body, "XY\r\n") + "0\r\n\r\n"
                       : framing == "chunked"  ? Chunked(body) + "0\r\n\r\n"
                                               : Chunked(body));
        TSocket socket(m_sandbox.server.Port());
        QVERIFY(socket.Send(request));
        socket.EndSending();
        QCOMPARE(socket.Status(), status);
        QVERIFY(socket.ReadToEnd());
        const size_t start = socket.received.find("\r\n\r\n");
        const QJsonObject answer = ParseObject(socket.received.substr(start + 4));
        QCOMPARE(answer.contains("result"), status == 200);
    }

    // Framing that could be read two ways is refused and the connection
    // closed: the request sent behind the body is never answered, for it may be
    // part of the body to a proxy that read the framing the other way.
    void ambiguousFraming_data() {
        QTest::addColumn<QByteArray>("framing");
        QTest::addColumn<int>("status");
        QTest::newRow("a length") << QByteArray("Content-Length: 3") << 200;
        QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked") << 200;
        QTest::newRow("a length and chunked")
            << QByteArray("Content-Length: 3\r\nTransfer-Encoding: chunked") << 400;
        QTest::newRow("chunked and a length")
            << QByteArray("Transfer-Encoding: chunked\r\nContent-Length: 3") << 400;
        QTest::newRow("the same length twice")
            << QByteArray("Content-Length: 3\r\nContent-Length: 3") << 400;
        QTest::newRow("two lengths") << QByteArray("Content-Length: 3\r\nContent-Length: 8") << 400;
        QTest::newRow("a list of lengths") << QByteArray("Content-Length: 3, 3") << 400;
        QTest::newRow("a length with a sign") << QByteArray("Content-Length: +3") << 400;
        QTest::newRow("a length and more") << QByteArray("Content-Length: 3x") << 400;
        QTest::newRow("an empty length") << QByteArray("Content-Length: ") << 400;
        QTest::newRow("a length past 64 bits")
            << QByteArray("Content-Length: 18446744073709551619") << 400;
        QTest::newRow("gzip, chunked") << QByteArray("Transfer-Encoding: gzip, chunked") << 400;
        QTest::newRow("chunked twice")
            << QByteArray("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked") << 400;
        QTest::newRow("identity") << QByteArray("Transfer-Encoding: identity") << 400;
    }
    void ambiguousFraming() {
        QFETCH(QByteArray, framing);
        QFETCH(int, status);
        const std::string body = framing.contains("chunked") ? Chunked("a=1") + "0\r\n\r\n" : "a=1";
        const std::string behind = "GET /newversioncheck.php?soft=sms HTTP/1.1\r\nHost: 127.0.0.1"
                                   "\r\nConnection: close\r\n\r\n";
        TSocket socket(m_sandbox.server.Port());
        QVERIFY(socket.Send(PostHead("/sms/3.0/getUserBalance", framing.toStdString()) + body +
                            behind));
        QCOMPARE(socket.Status(), status);
        QVERIFY(socket.ReadToEnd());
        size_t answers = 0;
        for (size_t at = socket.received.find("HTTP/1.1 "); at != std::string::npos;
             at = socket.received.find("HTTP/1.1 ", at + 1))
            ++answers;
        QCOMPARE(answers, status == 200 ? 2u : 1u);
    }

    // The headers of a request are bounded in bytes (64 KB) and lines (100):
    // past them it is refused before they end.
    void headerLimits_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lineBytes");
        QTest::addColumn<int>("status");
        QTest::newRow("100 headers") << 100 << 20 << 200;
        QTest::newRow("101 headers") << 101 << 20 << 431;
        QTest::newRow("a million headers") << 1'000'000 << 20 << 431;
        QTest::newRow("63 KB of headers") << 10 << 7000 << 200;
        QTest::newRow("70 KB of headers") << 11 << 7000 << 431;
    }
    void headerLimits() {
        QFETCH(int, lines);
        QFETCH(int, lineBytes);
        QFETCH(int, status);
        TSocket socket(m_sandbox.server.Port());
        std::string head = "GET /newversioncheck.php?soft=sms HTTP/1.1\r\n";
        const std::string line = "X-Pad: " + std::string(size_t(lineBytes) - 9, 'p') + "\r\n";
        // Sent as it is made: the refusal may come, and the connection close,
        // long before a million headers are written.
        for (int i = 1; i < lines && !socket.ClosedByServer(); ++i) {
            head += line;
            if (head.size() >= (64 << 10) && !socket.Send(std::exchange(head, std::string())))
                break;
        }
        socket.Send(head + "Connection: close\r\n\r\n");
        QCOMPARE(socket.Status(), status);
        QVERIFY(socket.ReadToEnd());
    }

    // Many clients at once are let in at the first try: none waits to send its
    // SYN again because the listen queue was full.
    void manyClientsAtOnce() {
        std::vector<std::unique_ptr<TSocket>> clients;
        for (int i = 0; i < 64; ++i)
            clients.push_back(std::make_unique<TSocket>(m_sandbox.server.Port()));
        for (const auto& client : clients) {
            QVERIFY(client->connected);
            QVERIFY(client->Send("GET /newversioncheck.php?soft=sms HTTP/1.1\r\nHost: 127.0.0.1"
                                 "\r\nConnection: close\r\n\r\n"));
        }
        for (const auto& client : clients) {
            QCOMPARE(client->Status(), 200);
            tcp_info info{};
            socklen_t size = sizeof info;
            QCOMPARE(getsockopt(client->fd, IPPROTO_TCP, TCP_INFO, &info, &size), 0);
            QCOMPARE(info.tcpi_total_retrans, 0u);
        }
    }
};

QTEST_GUILESS_MAIN(TstSandboxFaults)
#include "tst_sandbox_faults.moc"
