#include "formpost.h"

#include "settings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace {

// One client for the UI thread: connections are reused and its own thread does the
// socket work, so the UI thread only sees finished replies.
QPointer<QNetworkAccessManager>& ManagerPointer() {
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}

QNetworkAccessManager& Manager() {
    QPointer<QNetworkAccessManager>& manager = ManagerPointer();
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

TPostResult Failure(const QString& text) {
    return {false, text};
}

TPostResult ResultOf(QNetworkReply* reply, bool connectTimedOut, qint64 maxAnswerBytes) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (code == 500)
            return Failure(PostFailure::kServerError);
        if (code < 200 || code > 299)
            return Failure(PostFailure::kHttpError);
    }
    if (connectTimedOut)
        return Failure(PostFailure::kHttpError);
    switch (reply->error()) {
    case QNetworkReply::NoError:
        // An answer that came whole before the limit could stop it.
        if (reply->bytesAvailable() > maxAnswerBytes)
            return Failure(PostFailure::kHttpError);
        // Whatever charset the server declares, the service writes UTF-8.
        return {true, QString::fromUtf8(reply->readAll())};
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return Failure(PostFailure::kNetworkError);
    default:
        return Failure(PostFailure::kHttpError);
    }
}

} // namespace

void ClosePostClient() {
    QPointer<QNetworkAccessManager>& manager = ManagerPointer();
    if (!manager)
        return;
    // Finished replies first: they hand their parts in the client's thread back
    // to it, which must still run to free them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    manager->clearConnectionCache();
    delete manager;
}

TPostOptions PostOptionsFromSettings() {
    const TSettings& s = Settings();
    return {s.iConnectTimeout * 1000, s.iTransferTimeout * 1000, s.iRequestDeadline * 1000,
            qint64(s.iMaxAnswerMB) << 20};
}

void PostForm(const QUrl& url, const QByteArray& body, const TPostOptions& options,
              std::function<void(const TPostResult&)> done) {
    QNetworkAccessManager& manager = Manager();
    // A domain setting that makes no host leaves nothing to connect to.
    if (!url.isValid() || url.host().isEmpty()) {
        QMetaObject::invokeMethod(
            &manager, [done = std::move(done)] { done(Failure(PostFailure::kNoClient)); },
            Qt::QueuedConnection);
        return;
    }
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

    // Both abort with the reply's own error, which reads as an HTTP failure.
    constexpr qint64 kUploadBytesPerMs = 64;
    const qint64 deadlineMs = options.deadlineMs + body.size() / kUploadBytesPerMs;
    QTimer::singleShot(std::chrono::milliseconds(deadlineMs), reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, limit = options.maxAnswerBytes](qint64 received, qint64 total) {
                         if (received > limit || total > limit)
                             reply->abort();
                     });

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

    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, limit = options.maxAnswerBytes, done = std::move(done)] {
                         const TPostResult result =
                             ResultOf(reply, reply->property("connectTimedOut").toBool(), limit);
                         reply->deleteLater();
                         done(result);
                     });
}
