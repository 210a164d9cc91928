// The command line's post: the body made as it goes out reaches the server as
// the whole one would, answers read as the window's engine reads them, and a
// refusal at the headers ends the sending.
#include "fakeserver.h"
#include "service/actions/api3_sendsmsgroup.h"
#include "service/streampost.h"
#include "testhome.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

TFormLines Lines(const TTextList& phones) {
    TMailing mailing;
    mailing.sender = "Shop";
    mailing.text = "Hi\nthere";
    mailing.phones = phones;
    const TActionForm form = SendSmsGroupAction(mailing).form;
    return SignedLines(form.name, {"PubKey1", "PrivKey9"}, form.params) +
           TFormLines{{"userapp", "Velura SMS"}};
}

TTextList Phones(int count) {
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "+38050" + QByteArray::number(1'000'000 + i) + '\n';
    return TTextList::FromLines(lines);
}

// Posts on a thread of its own, as the post blocks its caller and the test's
// servers answer from this thread's event loop.
class TPost {
public:
    TPost(const QString& domain, TFormLines lines, TPostOptions options)
        : m_thread(QThread::create([this, domain, lines = std::move(lines), options] {
              m_result = PostFormStreamed(QUrl("http://" + domain + "/sms/3.0/sendSmsGroup"), lines,
                                          options);
              m_done = true;
          })) {
        m_thread->start();
    }
    ~TPost() { m_thread->wait(); }
    bool Done() const { return m_done; }
    const TPostResult& Result() const { return m_result; }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_done = false;
    TPostResult m_result;
};

// A service that answers at the headers and reads nothing more, as one whose
// limit a body passes may.
class TRefusingServer {
public:
    // answerAfterMs: how long the answer waits once the headers are in; a
    // late one finds the sender already waiting for the body to drain.
    explicit TRefusingServer(int answerAfterMs) {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, answerAfterMs] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            // Once its headers are in, the socket is read no further.
            socket->setReadBufferSize(64 << 10);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, answerAfterMs] {
                if (m_answered || !socket->peek(64 << 10).contains("\r\n\r\n"))
                    return;
                m_answered = true;
                QTimer::singleShot(answerAfterMs, socket, [socket] {
                    const QByteArray json =
                        R"({"error":"Request body is larger than 64 KB","code":207})";
                    socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: "
                                  "application/json\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(json.size()) + "\r\n\r\n" + json);
                });
            });
        });
    }
    QString Domain() const { return "127.0.0.1:" + QString::number(m_server.serverPort()); }

private:
    QTcpServer m_server;
    bool m_answered = false;
};

} // namespace

class TstStreamPost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    // The body on the wire is FormBody's, byte for byte, with its signature.
    void wireBody() {
        TFakeServer server;
        const TTextList phones = Phones(50'000);
        TPost post(server.Domain(), Lines(phones), {});
        QTRY_VERIFY_WITH_TIMEOUT(post.Done(), 30'000);
        QVERIFY(post.Result().answered);
        QCOMPARE(post.Result().text, "{}");
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().path, "/sms/3.0/sendSmsGroup");
        QCOMPARE(server.requests.first().contentType, "application/x-www-form-urlencoded");
        QVERIFY(server.requests.first().body == FormBody(Lines(phones)));
    }

    // As the engine of the windows reads them (tst_baseapi3).
    void answers_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("announced");  // or the bytes streamed
        QTest::addColumn<QByteArray>("result"); // the answer's bytes, or the failure number
        const auto row = [](const char* name, TFakeServer::TMode mode, int status,
                            const QByteArray& body, qint64 announced, const QByteArray& result) {
            QTest::newRow(name) << int(mode) << status << body << announced << result;
        };
        using M = TFakeServer::TMode;
        row("2xx: the body", M::Answer, 201, "{\"a\":1}", 0, "{\"a\":1}");
        row("2xx, empty", M::Answer, 200, "", 0, "");
        row("redirect not followed", M::Answer, 302, "", 0, "-401");
        row("4xx with the service's JSON", M::Answer, 413,
            "\xEF\xBB\xBF {\"error\":\"Too big\",\"code\":207}", 0,
            "\xEF\xBB\xBF {\"error\":\"Too big\",\"code\":207}");
        row("413 with a page", M::Answer, 413, "<html>Too big</html>", 0, "-405");
        row("404 with a page", M::Answer, 404, "<html>Gone</html>", 0, "-401");
        row("500", M::Answer, 500, "{}", 0, "500");
        row("answer at the size limit", M::Answer, 200, QByteArray(1 << 20, 'x'), 0,
            QByteArray(1 << 20, 'x'));
        row("answer over the size limit", M::Answer, 200, QByteArray((1 << 20) + 1, 'x'), 0,
            "-401");
        row("cut in the middle", M::Cut, 200, QByteArray(6 << 20, 'x'), 0, "-401");
        row("2 GB announced", M::Announce, 200, "{}", qint64(2) << 30, "-401");
        row("no length, streamed past the limit", M::Stream, 200, QByteArray(64 << 10, 'x'),
            qint64(256) << 20, "-401");
        row("trickled past the deadline", M::Trickle, 200, QByteArray(100, 'x'), 0, "-401");
    }
    void answers() {
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, announced);
        QFETCH(QByteArray, result);
        TFakeServer server;
        server.mode = TFakeServer::TMode(mode);
        server.announced = announced;
        server.streamBytes = announced;
        server.answerFor = [&](const TFakeServer::TRequest&) {
            return TFakeServer::TAnswer{status, body, "application/json"};
        };
        TPostOptions options;
        options.deadlineMs = 2'000;
        options.maxAnswerBytes = 1 << 20;
        options.keepBytes = true;
        TPost post(server.Domain(), Lines(Phones(3)), options);
        QTRY_VERIFY_WITH_TIMEOUT(post.Done(), 20'000);
        const TPostResult& got = post.Result();
        QCOMPARE(got.answered ? got.bytes : got.text.toUtf8(), result);
        QVERIFY(server.streamed < (16 << 20));
    }

    void noConnection_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("result");
        QTest::newRow("nothing listening") << "closed"
                                           << "599";
        QTest::newRow("no connection within the connect time-out") << "stalled"
                                                                   << "-401";
        QTest::newRow("no host") << ""
                                 << "-403";
    }
    void noConnection() {
        QFETCH(QString, where);
        QFETCH(QString, result);
        TStalledPort stalled;
        QString domain;
        if (where == "stalled") {
            domain = stalled.Domain();
        } else if (where == "closed") {
            QTcpServer gone;
            gone.listen(QHostAddress::LocalHost);
            domain = "127.0.0.1:" + QString::number(gone.serverPort());
        }
        TPostOptions options;
        options.connectTimeoutMs = 1'000;
        TPost post(domain, Lines(Phones(3)), options);
        QTRY_VERIFY_WITH_TIMEOUT(post.Done(), 10'000);
        QCOMPARE(post.Result().text, result);
    }

    // A body far larger than the socket buffers hold: sending it whole would
    // wait for a reader that never comes.
    void refusedAtTheHeaders_data() {
        QTest::addColumn<int>("answerAfterMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("once the sender waits to write") << 1'000;
    }
    void refusedAtTheHeaders() {
        QFETCH(int, answerAfterMs);
        TRefusingServer server(answerAfterMs);
        TPostOptions options;
        options.keepBytes = true;
        TPost post(server.Domain(), Lines(Phones(1'000'000)), options);
        QTRY_VERIFY_WITH_TIMEOUT(post.Done(), 20'000);
        QVERIFY(post.Result().answered);
        QCOMPARE(post.Result().bytes,
                 R"({"error":"Request body is larger than 64 KB","code":207})");
    }
};

QTEST_GUILESS_MAIN(TstStreamPost)
#include "tst_streampost.moc"
