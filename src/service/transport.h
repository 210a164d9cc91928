#pragma once

#include <QByteArray>
#include <QUrl>

#include <functional>

class QObject;

// Every HTTP request of the program goes through here. The transport proper
// (Qt Network) is a module, velura-network, loaded on the first request: the
// first window maps none of its libraries. The module only moves bytes within
// the limits it is given; what an answer means is the callers' to decide.

struct THttpExchange {
    QUrl url;
    bool post = true; // else a GET
    QByteArray body;
    QByteArray contentType;
    QByteArray userAgent;
    // Off: a signed request goes where it was built for or nowhere.
    bool followRedirects = false;
    // HTTP/1.1 and uncompressed answers: the answer limit counts the bytes that
    // arrive, and every request, on a kept connection too, signals that it went
    // out, which ends the connect time-out.
    bool exactBytes = false;
    int connectTimeoutMs = 0;  // 0: none of its own
    int transferTimeoutMs = 0; // longest silence; 0: Qt's default
    qint64 deadlineMs = 0;     // the whole exchange; 0: none
    // An answer larger than this is cut off unread (overLimit).
    qint64 maxAnswerBytes = 1 << 20;
};

struct THttpOutcome {
    enum class TFault {
        None,
        // Refused, no such host, no network, or no transport module.
        Unreachable,
        // Anything else: TLS, an HTTP error status, a time-out, a cut connection.
        Failed,
    };
    int status = 0; // the HTTP status, 0 when none came
    TFault fault = TFault::None;
    bool connectTimedOut = false;
    bool overLimit = false;
    // All the bytes the answer's length announced came.
    bool cameWhole = true;
    QByteArray bytes;

    // An answer to read: it came, and within the limit.
    bool Usable() const { return fault == TFault::None && !overLimit; }
};

using THttpDone = std::function<void(THttpOutcome)>;

// Sends exchange; done runs once, on a thread of the transport's. The module
// loads on a pool thread, so a first request never holds up the calling
// thread, and a request made while it loads waits for it. A missing module is
// shown to the user once (ReportPluginMissing) and fails every request as an
// unreachable service does. Any thread.
void StartHttp(const THttpExchange& exchange, THttpDone done);

// As StartHttp, with done on context's thread while context lives; an outcome
// that finds it gone is dropped. Any thread.
void SendHttp(const THttpExchange& exchange, QObject* context, THttpDone done);

// Closes the kept connections and ends the network thread, when the module is
// loaded; runs by itself when the application object goes. No request running.
void CloseHttp();
