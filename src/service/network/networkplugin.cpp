// The transport of every request: Qt Network and the libraries it links (TLS,
// Kerberos, proxy lookup) in a module of their own, loaded by the first request.
#include "core/plugin/pluginlang.h"
#include "service/transportmodule.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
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

void Close() {
    std::unique_ptr<TNetwork> network;
    {
        const QMutexLocker lock(&NetworkMutex());
        network = std::move(NetworkPointer());
    }
}

// Under NetworkMutex.
TNetwork& Network() {
    std::unique_ptr<TNetwork>& network = NetworkPointer();
    if (!network) {
        // The thread must end before the application object: a running thread
        // left to the static destructors aborts the program.
        static const bool closedAtExit = (qAddPostRoutine(Close), true);
        Q_UNUSED(closedAtExit);
        network = std::make_unique<TNetwork>();
    }
    return *network;
}

// Bytes the reply keeps before the socket waits for them to be read.
constexpr qint64 kReplyBufferBytes = 1 << 20;

// The answer as it arrives; refused once it is known to pass the limit.
struct TArrival {
    QByteArray bytes;
    bool overLimit = false;
};

// Ends a reply whose answer cannot fit.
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

// Whether the whole answer the length announced has arrived. Qt can finish a
// reply whose connection closed in the middle of the body as if it had come
// whole (the read buffer limit leaves the rest in the socket, and the close is
// then taken for the end of an answer of unknown length).
bool CameWhole(QNetworkReply* reply, const TArrival& arrival) {
    // Answers come uncompressed, so the announced length is the bytes to expect.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    return !announced.isValid() || arrival.bytes.size() >= announced.toLongLong();
}

THttpOutcome::TFault FaultOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::NoError:
        return THttpOutcome::TFault::None;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return THttpOutcome::TFault::Unreachable;
    default:
        return THttpOutcome::TFault::Failed;
    }
}

// The exchange, on the network thread.
void Exchange(QNetworkAccessManager& manager, const THttpExchange& exchange, THttpDone done) {
    QNetworkRequest request(exchange.url);
    if (!exchange.contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, exchange.contentType);
    if (!exchange.userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, exchange.userAgent);
    if (!exchange.followRedirects)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
    if (exchange.transferTimeoutMs > 0)
        request.setTransferTimeout(exchange.transferTimeoutMs);
    if (exchange.exactBytes) {
        // HTTP/1.1 signals requestSent for every request, on a reused
        // connection too, which ends the connect time-out below.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    }
    QNetworkReply* reply =
        exchange.post ? manager.post(request, exchange.body) : manager.get(request);
    // What arrives waits in the socket, not in a buffer of the reply's own, until
    // it is taken below: nothing past the answer limit is ever held.
    reply->setReadBufferSize(kReplyBufferBytes);

    // Aborts with the reply's own error, which reads as a failure.
    if (exchange.deadlineMs > 0)
        QTimer::singleShot(std::chrono::milliseconds(exchange.deadlineMs), reply,
                           &QNetworkReply::abort);

    // Qt has no connect time-out of its own: the timer runs until the first sign
    // of an open connection.
    auto connectTimedOut = std::make_shared<bool>(false);
    if (exchange.connectTimeoutMs > 0) {
        auto* connectTimer = new QTimer(reply);
        connectTimer->setSingleShot(true);
        QObject::connect(connectTimer, &QTimer::timeout, reply, [reply, connectTimedOut] {
            *connectTimedOut = true;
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
        connectTimer->start(exchange.connectTimeoutMs);
    }

    auto arrival = std::make_shared<TArrival>();
    const qint64 limit = exchange.maxAnswerBytes;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [reply, arrival, limit] { CheckAnnounced(reply, *arrival, limit); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, arrival, limit] { TakeArrived(reply, *arrival, limit); });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, arrival, limit, connectTimedOut, done = std::move(done)]() mutable {
                         TakeArrived(reply, *arrival, limit);
                         THttpOutcome outcome;
                         const QVariant status =
                             reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         outcome.status = status.isValid() ? status.toInt() : 0;
                         outcome.fault = FaultOf(reply->error());
                         outcome.connectTimedOut = *connectTimedOut;
                         outcome.overLimit = arrival->overLimit;
                         outcome.cameWhole = CameWhole(reply, *arrival);
                         outcome.bytes = std::move(arrival->bytes);
                         reply->deleteLater();
                         done(std::move(outcome));
                     });
}

void Configure(bool desktopProxy) {
    if (desktopProxy)
        QNetworkProxyFactory::setUseSystemConfiguration(true);
}

void Send(const THttpExchange& exchange, THttpDone done) {
    // Held until the work is queued: a close on another thread (the
    // application object going) waits, and the work runs before the close.
    const QMutexLocker lock(&NetworkMutex());
    TNetwork& network = Network();
    network.Run([&network, exchange, done = std::move(done)]() mutable {
        Exchange(network.Manager(), exchange, std::move(done));
    });
}

const TTransportPlugin kTable = {&Configure, &Send, &Close};

} // namespace

extern "C" Q_DECL_EXPORT const void* VeluraPlugin(int version, const TPluginHost* host) {
    SetPluginHost(host);
    return version == TTransportPlugin::kVersion ? &kTable : nullptr;
}
