#include "service/formpost.h"

#include "core/settings.h"
#include "service/answerjson.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// The one client of all requests, on a thread of its own: kept connections are
// reused, and an upload or an answer never waits for a busy UI thread. Its
// objects are touched on that thread only.
class TNetwork {
public:
    TNetwork() {
        m_thread.setObjectName(QStringLiteral("velura-network"));
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    // Runs work on the network thread.
    void Run(std::function<void()> work) {
        QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
    }
    // Network thread only.
    QNetworkAccessManager& Manager() {
        if (!m_manager)
            m_manager = new QNetworkAccessManager(&m_context);
        return *m_manager;
    }
    // Closes the kept connections and ends the thread.
    ~TNetwork() {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                // Finished replies first: they hand their parts in the client's
                // own HTTP thread back to it, which must still run to free them.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (m_manager)
                    m_manager->clearConnectionCache();
                delete m_manager;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
    QObject m_context;
    QNetworkAccessManager* m_manager = nullptr;
};

QMutex& NetworkMutex() {
    static QMutex mutex;
    return mutex;
}

std::unique_ptr<TNetwork>& NetworkPointer() {
    static std::unique_ptr<TNetwork> network;
    return network;
}

TNetwork& Network() {
    const QMutexLocker lock(&NetworkMutex());
    std::unique_ptr<TNetwork>& network = NetworkPointer();
    if (!network) {
        // The thread must end before the application object: a running thread
        // left to the static destructors aborts the program.
        static const bool closedAtExit = (qAddPostRoutine(ClosePostClient), true);
        Q_UNUSED(closedAtExit);
        network = std::make_unique<TNetwork>();
    }
    return *network;
}

using TDone = std::function<void(const TPostResult&)>;

// Hands result to done on the thread of receiver, the thread that posted.
void Deliver(QObject* receiver, TDone done, TPostResult result) {
    QMetaObject::invokeMethod(
        receiver,
        [receiver, done = std::move(done), result = std::move(result)] {
            receiver->deleteLater();
            done(result);
        },
        Qt::QueuedConnection);
}

TPostResult Failure(const QString& text) {
    return {false, text};
}

// Answers up to this size are decoded on the spot; larger ones (a book of a
// million phones is tens of MB) on a worker, so other requests keep moving.
constexpr qsizetype kDecodeOnWorkerBytes = 256 << 10;

// Bytes the reply keeps before the socket waits for them to be read.
constexpr qint64 kReplyBufferBytes = 1 << 20;

// The answer as it arrives; refused once it is known to pass the limit.
struct TArrival {
    QByteArray bytes;
    bool overLimit = false;
};

// Ends a reply whose answer cannot fit: the failure then reads as an HTTP one.
void Refuse(QNetworkReply* reply, TArrival& arrival) {
    arrival.overLimit = true;
    arrival.bytes = QByteArray();
    reply->abort();
}

// Refuses an answer at its headers when it announces more than the limit, so a
// huge length with a short body is not waited out.
void CheckAnnounced(QNetworkReply* reply, TArrival& arrival, qint64 limit) {
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() > limit)
        Refuse(reply, arrival);
}

// Moves what has arrived out of the reply, so it never holds a second copy of
// the answer, and counts it there: nothing past the limit is kept.
void TakeArrived(QNetworkReply* reply, TArrival& arrival, qint64 limit) {
    const qint64 available = reply->bytesAvailable();
    if (available <= 0 || arrival.overLimit)
        return;
    QByteArray& answer = arrival.bytes;
    if (answer.size() + available > limit)
        return Refuse(reply, arrival);
    if (answer.isEmpty()) {
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > 0 && length <= limit)
            answer.reserve(length);
    }
    const qsizetype had = answer.size();
    answer.resize(had + available);
    const qint64 read = reply->read(answer.data() + had, available);
    answer.resize(had + std::max<qint64>(read, 0));
}

// Whether the whole answer the length announced has arrived.
bool CameWhole(QNetworkReply* reply, const TArrival& arrival) {
    // Answers come uncompressed, so the announced length is the bytes to expect.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    return !announced.isValid() || arrival.bytes.size() >= announced.toLongLong();
}

// A refusal the service explains: a 4xx status with a JSON object, whose
// "error" and "code" the decoders show, where a bare status says only that
// something failed.
bool IsExplainedRefusal(QNetworkReply* reply, const TArrival& arrival) {
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (code < 400 || code > 499 || arrival.overLimit || !CameWhole(reply, arrival))
        return false;
    QByteArrayView body = arrival.bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    return TrimmedUtf8(body).startsWith('{');
}

// The failure a finished reply reports, or an empty text when it has an answer.
QString FailureOf(QNetworkReply* reply, bool connectTimedOut, const TArrival& arrival) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (code == 500)
            return PostFailure::kServerError;
        if (code == 413)
            return PostFailure::kTooLarge;
        if (code < 200 || code > 299)
            return PostFailure::kHttpError;
    }
    if (connectTimedOut || arrival.overLimit)
        return PostFailure::kHttpError;
    switch (reply->error()) {
    case QNetworkReply::NoError: {
        // Qt can finish a reply whose connection closed in the middle of the body as
        // if it had come whole (the read buffer limit leaves the rest in the socket,
        // and the close is then taken for the end of an answer of unknown length).
        return CameWhole(reply, arrival) ? QString() : PostFailure::kHttpError;
    }
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return PostFailure::kNetworkError;
    default:
        return PostFailure::kHttpError;
    }
}

} // namespace

void ClosePostClient() {
    std::unique_ptr<TNetwork> network;
    {
        const QMutexLocker lock(&NetworkMutex());
        network = std::move(NetworkPointer());
    }
}

TPostOptions PostOptionsFromSettings() {
    const TSettings& s = Settings();
    return {s.iConnectTimeout * 1000, s.iTransferTimeout * 1000, s.iRequestDeadline * 1000,
            qint64(s.iMaxAnswerMB) << 20};
}

namespace {

// PostForm's work, on the network thread.
void Post(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& body,
          const TPostOptions& options, QObject* receiver, TDone done) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(options.transferTimeoutMs);
    // HTTP/1.1 signals requestSent for every request, on a reused connection too,
    // which ends the connect time-out below.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // No compressed answers: the size limit counts the bytes that arrive.
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    QNetworkReply* reply = manager.post(request, body);
    // What arrives waits in the socket, not in a buffer of the reply's own, until
    // it is taken below: nothing past the answer limit is ever held.
    reply->setReadBufferSize(kReplyBufferBytes);

    // Aborts with the reply's own error, which reads as an HTTP failure.
    constexpr qint64 kUploadBytesPerMs = 64;
    const qint64 deadlineMs = options.deadlineMs + body.size() / kUploadBytesPerMs;
    QTimer::singleShot(std::chrono::milliseconds(deadlineMs), reply, &QNetworkReply::abort);

    // Qt has no connect time-out of its own: the timer runs until the first sign
    // of an open connection.
    auto* connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, reply, [reply] {
        reply->setProperty("connectTimedOut", true);
        reply->abort();
    });
    const auto connected = [connectTimer] { connectTimer->stop(); };
    QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, connected);
    QObject::connect(reply, &QNetworkReply::encrypted, connectTimer, connected);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, connectTimer, connected);
    QObject::connect(reply, &QNetworkReply::uploadProgress, connectTimer,
                     [connectTimer](qint64 sent) {
                         if (sent > 0)
                             connectTimer->stop();
                     });
    connectTimer->start(options.connectTimeoutMs);

    auto arrival = std::make_shared<TArrival>();
    const qint64 limit = options.maxAnswerBytes;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [reply, arrival, limit] { CheckAnnounced(reply, *arrival, limit); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, arrival, limit] { TakeArrived(reply, *arrival, limit); });
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [reply, arrival, limit, keepBytes = options.keepBytes, receiver,
         done = std::move(done)]() mutable {
            TakeArrived(reply, *arrival, limit);
            const QString failure =
                IsExplainedRefusal(reply, *arrival)
                    ? QString()
                    : FailureOf(reply, reply->property("connectTimedOut").toBool(), *arrival);
            reply->deleteLater();
            QByteArray answer = std::move(arrival->bytes);
            if (!failure.isEmpty())
                return Deliver(receiver, std::move(done), Failure(failure));
            if (keepBytes)
                return Deliver(receiver, std::move(done), TPostResult{true, {}, std::move(answer)});
            // Whatever charset the server declares, the service writes UTF-8.
            if (answer.size() <= kDecodeOnWorkerBytes)
                return Deliver(receiver, std::move(done),
                               TPostResult{true, QString::fromUtf8(answer)});
            QThreadPool::globalInstance()->start(
                [receiver, bytes = std::move(answer), done = std::move(done)]() mutable {
                    TPostResult result{true, QString::fromUtf8(bytes)};
                    bytes = QByteArray();
                    Deliver(receiver, std::move(done), std::move(result));
                });
        });
}

} // namespace

void PostForm(const QUrl& url, const QByteArray& body, const TPostOptions& options,
              std::function<void(const TPostResult&)> done, QThread* replyThread) {
    // Lives on the thread done runs on until it has run there.
    auto* receiver = new QObject;
    if (replyThread)
        receiver->moveToThread(replyThread);
    // A domain setting that makes no host leaves nothing to connect to.
    if (!url.isValid() || url.host().isEmpty())
        return Deliver(receiver, std::move(done), Failure(PostFailure::kNoClient));
    TNetwork& network = Network();
    network.Run([&network, url, body, options, receiver, done = std::move(done)]() mutable {
        Post(network.Manager(), url, body, options, receiver, std::move(done));
    });
}
