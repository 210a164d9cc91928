#pragma once

#include "core/errortexts.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class QThread;

// Result texts of a request that got no usable answer.
namespace PostFailure {
// HTTP error status, time-out, deadline passed, cut, answer over the size limit
inline const QString kHttpError = QStringLiteral("-401");
inline const QString kNoClient = QStringLiteral("-403"); // no address to post to
// status 413 without an explanation the decoders could read
inline const QString kTooLarge = QStringLiteral("-405");
inline const QString kServerError = QStringLiteral("500");
inline const QString kNetworkError = QStringLiteral("599"); // refused, unreachable, no such host
// A list's file changed while the body was made from it: a local file's failure.
inline const QString kBodyChanged = QString::number(kFileErrorCode);
} // namespace PostFailure

// The positive failure codes above (500, 599): the request's own failure, not a
// code the service chose.
inline bool IsPostFailureCode(int code) {
    return code == PostFailure::kServerError.toInt() || code == PostFailure::kNetworkError.toInt();
}

struct TPostOptions {
    int connectTimeoutMs = 15'000;
    // Longest silence on an open connection: a large upload keeps the timer reset.
    int transferTimeoutMs = 120'000;
    // Longest the whole request may take, plus a second for every 64 KB of
    // body: an answer trickled byte by byte keeps the silence timer reset but
    // not this one, and a large upload still has the time it needs.
    int deadlineMs = 60'000;
    // An answer larger than this is cut off unread: no real answer comes near it.
    qint64 maxAnswerBytes = 64 << 20;
    // The answer is handed over as the bytes that came (TPostResult::bytes), for
    // a caller that decodes tens of MB and cannot hold a UTF-16 copy as well.
    bool keepBytes = false;
};

// Closes the kept connections and ends the network thread; runs by itself when
// the application object goes. UI thread, no request running.
void ClosePostClient();

// The time-outs and the answer limit of the settings. UI thread.
TPostOptions PostOptionsFromSettings();

struct TPostResult {
    // The server answered with a 2xx status, or refused the request with a 4xx
    // one and a JSON object saying why, for the decoders to read.
    bool answered = false;
    QString text;          // the answer body read as UTF-8, or a PostFailure text
    QByteArray bytes = {}; // with keepBytes, the answer body (text is then empty)
};

// Posts body as an application/x-www-form-urlencoded form. done runs once on the
// event loop of replyThread (the calling thread when null), never before PostForm
// has returned: a worker that built a large body posts it without a detour
// through the UI thread. Redirects are not followed: a signed request goes where
// it was built for or nowhere.
void PostForm(const QUrl& url, const QByteArray& body, const TPostOptions& options,
              std::function<void(const TPostResult&)> done, QThread* replyThread = nullptr);
