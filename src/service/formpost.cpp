#include "service/formpost.h"

#include "core/settings.h"
#include "service/answerjson.h"
#include "service/transport.h"

#include <QThread>
#include <QThreadPool>

namespace {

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

// A refusal the service explains: a 4xx status with a JSON object, whose
// "error" and "code" the decoders show, where a bare status says only that
// something failed.
bool IsExplainedRefusal(const THttpOutcome& outcome) {
    if (outcome.status < 400 || outcome.status > 499 || outcome.overLimit || !outcome.cameWhole)
        return false;
    QByteArrayView body = outcome.bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    return TrimmedUtf8(body).startsWith('{');
}

// The failure an exchange reports, or an empty text when it has an answer.
QString FailureOf(const THttpOutcome& outcome) {
    if (const int code = outcome.status; code != 0) {
        if (code == 500)
            return PostFailure::kServerError;
        if (code == 413)
            return PostFailure::kTooLarge;
        if (code < 200 || code > 299)
            return PostFailure::kHttpError;
    }
    if (outcome.connectTimedOut || outcome.overLimit)
        return PostFailure::kHttpError;
    switch (outcome.fault) {
    case THttpOutcome::TFault::None:
        // A connection closed in the middle of the body can be taken for the
        // end of an answer (see the module): only the length says it was cut.
        return outcome.cameWhole ? QString() : PostFailure::kHttpError;
    case THttpOutcome::TFault::Unreachable:
        return PostFailure::kNetworkError;
    case THttpOutcome::TFault::Failed:
        break;
    }
    return PostFailure::kHttpError;
}

} // namespace

void ClosePostClient() {
    CloseHttp();
}

TPostOptions PostOptionsFromSettings() {
    const TSettings& s = Settings();
    return {s.iConnectTimeout * 1000, s.iTransferTimeout * 1000, s.iRequestDeadline * 1000,
            qint64(s.iMaxAnswerMB) << 20};
}

namespace {

// Hands the exchange's result to done on the thread of receiver.
void Answer(QObject* receiver, bool keepBytes, TDone done, THttpOutcome outcome) {
    const QString failure = IsExplainedRefusal(outcome) ? QString() : FailureOf(outcome);
    QByteArray answer = std::move(outcome.bytes);
    if (!failure.isEmpty())
        return Deliver(receiver, std::move(done), Failure(failure));
    if (keepBytes)
        return Deliver(receiver, std::move(done), TPostResult{true, {}, std::move(answer)});
    // Whatever charset the server declares, the service writes UTF-8.
    if (answer.size() <= kDecodeOnWorkerBytes)
        return Deliver(receiver, std::move(done), TPostResult{true, QString::fromUtf8(answer)});
    QThreadPool::globalInstance()->start(
        [receiver, bytes = std::move(answer), done = std::move(done)]() mutable {
            TPostResult result{true, QString::fromUtf8(bytes)};
            bytes = QByteArray();
            Deliver(receiver, std::move(done), std::move(result));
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
    THttpExchange exchange;
    exchange.url = url;
    exchange.body = body;
    exchange.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    exchange.exactBytes = true;
    exchange.connectTimeoutMs = options.connectTimeoutMs;
    exchange.transferTimeoutMs = options.transferTimeoutMs;
    // An answer trickled byte by byte keeps the silence timer reset but not
    // this one; a large upload has a second more for every 64 KB.
    constexpr qint64 kUploadBytesPerMs = 64;
    exchange.deadlineMs = options.deadlineMs + body.size() / kUploadBytesPerMs;
    exchange.maxAnswerBytes = options.maxAnswerBytes;
    StartHttp(exchange, [receiver, keepBytes = options.keepBytes,
                         done = std::move(done)](THttpOutcome outcome) mutable {
        Answer(receiver, keepBytes, std::move(done), std::move(outcome));
    });
}
