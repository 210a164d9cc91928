/*
 * Serves the sandbox over loopback HTTP. TSandboxServer owns a TImpl holding the service, the
 * bounded HTTP server with its listener thread, a queue of injected faults per endpoint, and the
 * start and stop state. Routes() maps each path to a handler that reads the body within the
 * limits, may answer with an injected fault first, then waits in Ready() until the database is
 * opened and hands the request to TSandboxService. Start opens the database at once, while
 * StartDeferred listens first and leaves opening to OpenInBackground, with requests held behind
 * the opened flag. Stop wakes every waiter, shuts the server down and joins both threads before
 * dropping the state.
 */
#include "sandbox/sandboxserver.h"

#include "sandbox/boundedserver.h"
#include "sandbox/formcodec.h"
#include "sandbox/sandboxerrors.h"
#include "sandbox/sandboxservice.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

// An idle keep-alive connection is closed after 2 seconds, and one connection serves at most
// 10,000 requests.
constexpr time_t kKeepAliveSeconds = 2;
constexpr size_t kKeepAliveRequests = 10'000;
// Used for both the read and the write timeout in Routes(): a peer that stalls for 5 seconds in
// one socket operation loses the connection.
constexpr time_t kReadTimeoutSeconds = 5;
const char* const kJson = "application/json; charset=utf-8";
// Every listener binds this address, and Control() accepts only clients whose remote address
// equals it.
const char* const kHost = "127.0.0.1";

void SendJson(httplib::Response& res, const QByteArray& body, int status = 200) {
    res.status = status;
    res.set_content(body.constData(), size_t(body.size()), kJson);
}

void SendPage(httplib::Response& res, const TPage& page) {
    res.status = page.status;
    res.set_content(page.body.constData(), size_t(page.body.size()), page.contentType.constData());
}

// A request whose body was not taken: 413 larger than maxBody, 503 no room for
// it now, otherwise cut short or badly framed.
void RefuseBody(httplib::Response& res, int status, size_t maxBody) {
    // Picks the largest unit that divides the limit exactly: 268435456 gives "256 MB", 3072 gives
    // "3 KB", 1000 gives "1000 bytes".
    if (status == 413) {
        const QString limit = maxBody % (1 << 20) == 0 ? QStringLiteral("%1 MB").arg(maxBody >> 20)
                              : maxBody % (1 << 10) == 0
                                  ? QStringLiteral("%1 KB").arg(maxBody >> 10)
                                  : QStringLiteral("%1 bytes").arg(maxBody);
        SendJson(res,
                 TSandboxService::ErrorAnswer(
                     seTooLarge, QStringLiteral("Request body is larger than %1").arg(limit)),
                 413);
    } else if (status == 503) {
        SendJson(res,
                 TSandboxService::ErrorAnswer(
                     seInternal, QStringLiteral("Too many large requests at once, try later")),
                 503);
        // The client may retry after a second, since this refusal depends on what other requests
        // hold at that moment.
        res.set_header("Retry-After", "1");
    } else {
        SendJson(res,
                 TSandboxService::ErrorAnswer(
                     seMalformedRequest, QStringLiteral("Request body cut short or badly framed")),
                 400);
    }
    // Every refusal closes the connection: the body was not read in full, so the stream cannot be
    // counted on to start a fresh request.
    res.set_header("Connection", "close");
}

// Bytes [offset, offset + length) of a JSON answer of total bytes: a "result"
// string of "x".
std::string FillerJson(size_t total, size_t offset, size_t length) {
    static const std::string head = "{\"result\":\"";
    static const std::string tail = "\"}";
    std::string chunk;
    chunk.reserve(length);
    // Each byte is chosen by its absolute position, so a provider can ask for any window. With
    // total 16 the bytes are the 11-byte head, three "x" and the 2-byte tail, and offset 12 with
    // length 5 yields only the 4 bytes xx"} because the loop stops at total.
    for (size_t i = offset; i < offset + length && i < total; ++i) {
        if (i < head.size())
            chunk.push_back(head[i]);
        else if (i >= total - tail.size())
            chunk.push_back(tail[i - (total - tail.size())]);
        else
            chunk.push_back('x');
    }
    return chunk;
}

// Maps the control route's "kind" text to a fault; an unknown name gives nullopt so Control() can
// refuse it.
std::optional<TFaultKind> FaultKindOf(const std::string& name) {
    static const std::map<std::string, TFaultKind> kinds = {
        {"http500", TFaultKind::Http500}, {"http404", TFaultKind::Http404},
        {"cut", TFaultKind::Cut},         {"delay", TFaultKind::Delay},
        {"notjson", TFaultKind::NotJson}, {"error", TFaultKind::Error},
        {"huge", TFaultKind::Huge},       {"trickle", TFaultKind::Trickle}};
    const auto it = kinds.find(name);
    if (it == kinds.end())
        return std::nullopt;
    return it->second;
}

// Raw value of one query parameter: base64 codes keep their "+".
std::string RawQueryValue(const std::string& target, const std::string& name) {
    // Scans the raw target because the library's own query decoding would turn "+" into a space.
    // The name must match a whole key: for "code", "xcode=1" is skipped and "code=a+b" returns
    // "a+b" still percent-encoded. A missing query or key gives an empty string.
    const size_t q = target.find('?');
    if (q == std::string::npos)
        return {};
    size_t start = q + 1;
    while (start <= target.size()) {
        size_t end = target.find('&', start);
        if (end == std::string::npos)
            end = target.size();
        const std::string_view item(target.data() + start, end - start);
        if (item.substr(0, name.size() + 1) == name + "=")
            return std::string(item.substr(name.size() + 1));
        start = end + 1;
    }
    return {};
}

// What one client may take of the sandbox.
TServerLimits Limits(const TSandboxOptions& options) {
    TServerLimits limits;
    limits.headerTime = std::chrono::milliseconds(options.headerTimeoutMs);
    // Negative byte limits are clamped to 0 before the conversion to size_t, where they would wrap
    // to huge values.
    limits.maxBody = size_t(std::max<qint64>(options.maxBodyBytes, 0));
    limits.bodyBudget = size_t(std::max<qint64>(options.bodyBudgetBytes, 0));
    limits.keptWorkers = options.keptWorkers;
    return limits;
}

} // namespace

// Exists only between a successful StartDeferred() and Stop(); the listener and opener threads
// keep a raw pointer to it, so Stop() joins them before freeing it.
struct TSandboxServer::TImpl {
    // limits is declared before http, so it is already built when http takes it.
    explicit TImpl(const TSandboxOptions& options)
        : service(std::make_unique<TSandboxService>(options)), limits(Limits(options)),
          http(limits) {}

    std::unique_ptr<TSandboxService> service;
    const TServerLimits limits;
    TBoundedServer http;
    // Runs the listen loop; listenerDone turns true when that loop returns, which Stop() checks.
    std::thread thread;
    std::atomic<bool> listenerDone = false;
    // Runs Open() for OpenInBackground(); while joinable it also marks that the opener was already
    // started.
    std::thread opener;
    // The port Bind() or Adopt() returned; 0 or less means listening failed.
    int port = 0;

    std::mutex faultMutex;
    // Queued faults per endpoint name, with "*" for any endpoint; each queue is consumed front
    // first, so faults injected for one endpoint act in the order given.
    std::map<std::string, std::deque<TFault>> faults;

    std::mutex stopMutex;
    std::condition_variable stopSignal;
    // Set by Stop(); Sleep() and Ready() wait on it so they can return early.
    bool stopping = false;
    // Requests wait for this (under stopMutex, told by stopSignal): a deferred
    // start leaves the database to be opened when the program is ready for it.
    bool opened = false;

    void Routes();
    // Opens the database and lets the requests waiting for it go on.
    bool Open(QString* error);
    // False, with the answer given, when the database cannot be opened.
    bool Ready(httplib::Response& res);
    std::optional<TFault> TakeFault(const std::string& endpoint);
    // True when the fault produced the whole answer.
    bool ApplyFault(const std::string& endpoint, httplib::Response& res);
    // False when the server stops meanwhile.
    bool Sleep(int ms);
    void Control(const httplib::Request& req, httplib::Response& res, const std::string& what);
};

// Looks at the endpoint's own queue before the "*" queue. A front fault with skip above 0 uses up
// one skip and lets this request through normally without consulting "*". Otherwise a copy is
// returned and the front's count drops, popping it at 0: count 2 with skip 1 lets one request
// pass, then fails the next two.
std::optional<TFault> TSandboxServer::TImpl::TakeFault(const std::string& endpoint) {
    std::lock_guard lock(faultMutex);
    for (const std::string& key : {endpoint, std::string("*")}) {
        auto it = faults.find(key);
        if (it == faults.end() || it->second.empty())
            continue;
        if (it->second.front().skip > 0) {
            --it->second.front().skip;
            return std::nullopt;
        }
        TFault fault = it->second.front();
        if (--it->second.front().count <= 0)
            it->second.pop_front();
        return fault;
    }
    return std::nullopt;
}

// Waits up to ms but returns false at once when Stop() sets stopping, so delayed and trickled
// answers do not hold up shutdown.
bool TSandboxServer::TImpl::Sleep(int ms) {
    std::unique_lock lock(stopMutex);
    return !stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
}

bool TSandboxServer::TImpl::ApplyFault(const std::string& endpoint, httplib::Response& res) {
    const auto fault = TakeFault(endpoint);
    if (!fault)
        return false;
    switch (fault->kind) {
    case TFaultKind::Http500:
        res.status = 500;
        res.set_content("<html><body>Internal Server Error</body></html>", "text/html");
        return true;
    case TFaultKind::Http404:
        res.status = 404;
        res.set_content("<html><body>Not Found</body></html>", "text/html");
        return true;
    // Leaves the status as for a normal answer, so only the body is wrong.
    case TFaultKind::NotJson:
        res.set_content("<html><body>Service temporarily unavailable</body></html>", "text/html");
        return true;
    case TFaultKind::Error:
        // The error code comes from the fault, such as one a test chose through the control
        // route's "code" parameter; the status stays that of a normal answer.
        SendJson(res, TSandboxService::ErrorAnswer(fault->code, QStringLiteral("Injected error")));
        return true;
    case TFaultKind::Cut:
        // The headers announce a body that never comes: the client sees the connection
        // closed in the middle of the answer.
        res.set_content_provider(1024, kJson,
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return true;
    case TFaultKind::Huge: {
        const size_t total = size_t(fault->bytes);
        res.set_content_provider(
            total, kJson, [total](size_t offset, size_t length, httplib::DataSink& sink) {
                // Each call produces at most 64 KB of filler however much the library asks for;
                // the library keeps calling with later offsets until total bytes are written.
                const std::string chunk =
                    FillerJson(total, offset, std::min<size_t>(length, 1 << 16));
                return sink.write(chunk.data(), chunk.size());
            });
        return true;
    }
    case TFaultKind::Trickle: {
        const size_t total = size_t(fault->bytes);
        res.set_content_provider(
            total, kJson,
            [this, total, ms = fault->delayMs](size_t offset, size_t, httplib::DataSink& sink) {
                // One byte per call after a wait of the fault's delay: a 100-byte answer at 50 ms
                // takes about 5 seconds. When the server stops, Sleep() returns false and the
                // provider aborts the answer.
                const std::string chunk = FillerJson(total, offset, 1);
                return Sleep(ms) && sink.write(chunk.data(), chunk.size());
            });
        return true;
    }
    case TFaultKind::Delay:
        // Delay only holds the answer back: returning false makes the handler go on to the normal
        // answer, whatever the outcome of the wait.
        Sleep(fault->delayMs);
        return false;
    }
    return false;
}

void TSandboxServer::TImpl::Control(const httplib::Request& req, httplib::Response& res,
                                    const std::string& what) {
    // Control requests are answered only for clients on the loopback address itself.
    if (req.remote_addr != kHost) {
        SendJson(res, TSandboxService::ErrorAnswer(seUnknownAction, QStringLiteral("Forbidden")),
                 403);
        return;
    }
    auto param = [&](const char* name) { return req.get_param_value(name); };
    // Every input is checked before anything changes: a test that sends nonsense
    // learns so at once instead of getting a quietly different sandbox.
    QString refusal;
    // Only the first problem found is reported.
    auto refuse = [&](const QString& text) {
        if (refusal.isEmpty())
            refusal = text;
    };
    // Reads one numeric parameter. An absent one gives the fallback; an unparsable or out-of-range
    // one records a refusal and also gives the fallback, so the remaining checks still run.
    // "count=0" records "count must be a whole number from 1 to 1000000".
    auto number = [&](const char* name, qint64 fallback, qint64 min, qint64 max) {
        const std::string v = param(name);
        if (v.empty())
            return fallback;
        bool ok = false;
        const qint64 n = QByteArray::fromStdString(v).toLongLong(&ok);
        if (!ok || n < min || n > max) {
            refuse(QStringLiteral("%1 must be a whole number from %2 to %3")
                       .arg(QLatin1String(name))
                       .arg(min)
                       .arg(max));
            return fallback;
        }
        return n;
    };
    const auto sendRefusal = [&] {
        SendJson(res, TSandboxService::ErrorAnswer(seBadValue, refusal), 400);
    };
    const QByteArray ok = TSandboxService::Answer(true);
    if (what == "fault") {
        const auto kind = FaultKindOf(param("kind"));
        if (!kind || param("action").empty())
            refuse(QStringLiteral("Need action and kind"));
        TFault fault;
        // The kind is defaulted only to fill the struct; a missing or unknown kind has already set
        // a refusal, so such a fault is never queued.
        fault.kind = kind.value_or(TFaultKind::Error);
        fault.count = int(number("count", 1, 1, 1'000'000));
        fault.code = int(number("code", 500, INT_MIN, INT_MAX));
        fault.delayMs = int(number("ms", 3000, 0, 600'000));
        // Byte counts below 16 are refused, which leaves room for the filler's 11-byte head and
        // 2-byte tail.
        fault.bytes = number("bytes", qint64(64) << 20, 16, qint64(4) << 30);
        if (!refusal.isEmpty())
            return sendRefusal();
        std::lock_guard lock(faultMutex);
        // Queued under the action name as given, such as "getUserBalance" or "*", the same keys
        // TakeFault() looks up.
        faults[param("action")].push_back(fault);
        SendJson(res, ok);
    } else if (what == "faults/clear") {
        std::lock_guard lock(faultMutex);
        faults.clear();
        SendJson(res, ok);
    } else if (what == "confirmation-code") {
        if (!Ready(res))
            return;
        // A login takes precedence when both login and phone are given.
        const std::string who = param("login").empty() ? param("phone") : param("login");
        const QString code = service->LastConfirmationCode(QString::fromStdString(who));
        if (code.isEmpty()) {
            SendJson(res,
                     TSandboxService::ErrorAnswer(seNothingToReport, QStringLiteral("No code")),
                     404);
            return;
        }
        SendJson(res, QJsonDocument(QJsonObject{{QStringLiteral("code"), code}})
                          .toJson(QJsonDocument::Compact));
    } else if (what == "clock") {
        constexpr qint64 kMax = TSandboxService::kMaxClockOffset;
        const qint64 advance = number("advance", 0, -kMax, kMax);
        // A bad number skips the move; AdvanceClock() itself refuses a total offset beyond kMax
        // and leaves the clock unchanged.
        if (refusal.isEmpty() && !service->AdvanceClock(advance))
            refuse(QStringLiteral("The clock may move at most %1 seconds from now").arg(kMax));
        if (!refusal.isEmpty())
            return sendRefusal();
        SendJson(res, QJsonDocument(QJsonObject{{QStringLiteral("offset"), service->ClockOffset()},
                                                {QStringLiteral("now"), service->Now()}})
                          .toJson(QJsonDocument::Compact));
    } else if (what == "balance") {
        if (!Ready(res))
            return;
        // Balances are kept in millionths in a 64-bit integer.
        constexpr double kMaxBalance = 1e12;
        bool valid = false;
        const double amount = QByteArray::fromStdString(param("amount")).toDouble(&valid);
        // The bound keeps the stored value in range: 1e12 units are 1e18 millionths, under the
        // signed 64-bit limit of about 9.2e18. NaN and infinities are refused by isfinite, since
        // an abs comparison cannot catch NaN.
        if (param("login").empty() || !valid || !std::isfinite(amount) ||
            std::abs(amount) > kMaxBalance)
            refuse(QStringLiteral("Need login and an amount from -%1 to %1")
                       .arg(kMaxBalance, 0, 'f', 0));
        else if (!service->SetBalance(QString::fromStdString(param("login")), amount))
            refuse(QStringLiteral("No such login"));
        if (!refusal.isEmpty())
            return sendRefusal();
        SendJson(res, ok);
    } else {
        SendJson(res, TSandboxService::ErrorAnswer(seUnknownAction, QStringLiteral("Not found")),
                 404);
    }
}

bool TSandboxServer::TImpl::Open(QString* error) {
    const bool ok = service->Open(error);
    // Seeding a large campaign leaves much memory freed.
    ReleaseFreedMemory();
    {
        std::lock_guard lock(stopMutex);
        // Set even when opening failed, so waiting requests wake and Ready() reports the service's
        // error instead of waiting for ever.
        opened = true;
    }
    stopSignal.notify_all();
    return ok;
}

bool TSandboxServer::TImpl::Ready(httplib::Response& res) {
    bool stopped = false;
    {
        std::unique_lock lock(stopMutex);
        // Blocks until Open() has run or Stop() has begun; a stop before opening leaves opened
        // false and the request is refused.
        stopSignal.wait(lock, [this] { return opened || stopping; });
        stopped = !opened;
    }
    QString error;
    // The service runs its opening work only once, so this returns the stored outcome.
    if (!stopped && service->Open(&error))
        return true;
    const QString text =
        stopped ? QStringLiteral("The sandbox is stopping")
                : QStringLiteral("The sandbox cannot open its database: %1").arg(error);
    SendJson(res, TSandboxService::ErrorAnswer(seInternal, text), 503);
    return false;
}

void TSandboxServer::TImpl::Routes() {
    // An idle connection is let go soon, though it only keeps a thread of its own.
    // Answers go out at once instead of waiting on delayed ACKs.
    http.set_keep_alive_timeout(kKeepAliveSeconds);
    http.set_keep_alive_max_count(kKeepAliveRequests);
    http.set_read_timeout(kReadTimeoutSeconds);
    http.set_write_timeout(kReadTimeoutSeconds);
    http.set_tcp_nodelay(true);

    http.Post(R"(/sms/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res,
                                                const httplib::ContentReader& reader) {
        std::string body;
        // The body is read in full before any fault or database wait, so an oversized or broken
        // body is refused first; a nonzero return is the status to refuse with.
        if (const int refusal = TBoundedServer::ReadBody(reader, &body))
            return RefuseBody(res, refusal, limits.maxBody);
        // Faults are keyed by the action, the second path part; the first part is the API version.
        const std::string action = req.matches[2];
        // The fault applies before the version check, so it also hits requests for unknown
        // versions.
        if (ApplyFault(action, res) || !Ready(res))
            return;
        if (req.matches[1] != "3.0") {
            return SendJson(res,
                            TSandboxService::ErrorAnswer(seUnknownAction,
                                                         QStringLiteral("Unknown API version")),
                            404);
        }
        const auto form = DecodeForm(body);
        std::string().swap(body); // the decoded form is all that is needed now
        if (!form) {
            return SendJson(res, TSandboxService::ErrorAnswer(
                                     seMalformedRequest, QStringLiteral("Malformed form data")));
        }
        SendJson(res, service->Api(action, *form));
    });

    http.Post("/members/sms/xml.php", [this](const httplib::Request&, httplib::Response& res,
                                             const httplib::ContentReader& reader) {
        std::string body;
        if (const int refusal = TBoundedServer::ReadBody(reader, &body))
            return RefuseBody(res, refusal, limits.maxBody);
        if (ApplyFault("GETKEYS", res) || !Ready(res))
            return;
        // Undecodable form data is passed on as an empty set of fields, leaving the service to
        // answer it.
        const QByteArray answer = service->GetKeys(DecodeForm(body).value_or(TFormFields()));
        res.set_content(answer.constData(), size_t(answer.size()), "text/xml; charset=utf-8");
    });

    http.Post(
        R"(/members/api/(registration|confirmphone|sendconfirmphone|isconfirmed|detectcountry))",
        [this](const httplib::Request& req, httplib::Response& res,
               const httplib::ContentReader& reader) {
            std::string body;
            if (const int refusal = TBoundedServer::ReadBody(reader, &body))
                return RefuseBody(res, refusal, limits.maxBody);
            // The pattern admits only the five members actions, and the matched name is both the
            // fault key and the action handed on.
            const std::string name = req.matches[1];
            if (ApplyFault(name, res) || !Ready(res))
                return;
            SendJson(res, service->MembersApi(name, body));
        });

    http.Get("/members/login.php", [this](const httplib::Request& req, httplib::Response& res) {
        if (ApplyFault("login", res) || !Ready(res))
            return;
        // An undecodable code becomes an empty string.
        const auto code = PercentDecode(RawQueryValue(req.target, "code"), false);
        SendPage(res, service->LoginPage(code.value_or(std::string())));
    });

    // No fault hook here, and the body comes through the library's own reading rather than a
    // content reader.
    http.Post("/members/billing/add", [this](const httplib::Request& req, httplib::Response& res) {
        if (!Ready(res))
            return;
        SendPage(res, service->AddFunds(DecodeForm(req.body).value_or(TFormFields())));
    });

    http.Get("/newversioncheck.php", [this](const httplib::Request& req, httplib::Response& res) {
        // No Ready() wait: the update page carries only the configured version and needs no
        // database.
        if (ApplyFault("newversioncheck", res))
            return;
        // Only soft=sms gets the page; any other value or none is answered 404.
        if (req.get_param_value("soft") != "sms") {
            res.status = 404;
            res.set_content("<html><body>Unknown program</body></html>", "text/html");
            return;
        }
        const QByteArray page = service->UpdatePage();
        res.set_content(page.constData(), size_t(page.size()), "text/html; charset=utf-8");
    });

    http.Get("/d/smsapp.exe", [this](const httplib::Request&, httplib::Response& res) {
        // A fixed small body sent as an attachment; only a fault can change it.
        if (ApplyFault("download", res))
            return;
        res.set_header("Content-Disposition", "attachment; filename=\"smsapp.exe\"");
        res.set_content("Velura SMS sandbox download: not a real installer.\n",
                        "application/octet-stream");
    });

    // GET and POST reach the same Control() handler, so tests can use either; the pattern allows
    // lowercase letters, "/" and "-", as in "faults/clear".
    http.Get(R"(/control/([a-z/-]+))", [this](const httplib::Request& req, httplib::Response& res) {
        Control(req, res, req.matches[1]);
    });
    http.Post(R"(/control/([a-z/-]+))",
              [this](const httplib::Request& req, httplib::Response& res) {
                  Control(req, res, req.matches[1]);
              });

    // Whatever the library refuses on its own (unknown path, bad request line, body
    // over the limit) still gets an answer in the service's form.
    http.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
        // Skips responses that already have a body or a content provider, so answers set by the
        // handlers above are kept.
        if (!res.body.empty() || res.content_length_ > 0)
            return;
        const int status = res.status;
        if (status == 413 || status == 503)
            return RefuseBody(res, status, limits.maxBody);
        // Unknown paths get the unknown-action code and any other status the malformed-request
        // code, both keeping the status.
        const int code = status == 404 ? seUnknownAction : seMalformedRequest;
        SendJson(res, TSandboxService::ErrorAnswer(code, QStringLiteral("HTTP %1").arg(status)),
                 status);
    });
    // A handler that throws gets a 500 in the service's error form; the exception itself is not
    // inspected.
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            SendJson(res,
                     TSandboxService::ErrorAnswer(seInternal,
                                                  QStringLiteral("Service error, try later")),
                     500);
        });
}

TSandboxServer::TSandboxServer() = default;

TSandboxServer::~TSandboxServer() {
    // Stopping here joins the threads, so none outlives the TImpl pointer it holds.
    Stop();
}

bool TSandboxServer::Start(const TSandboxOptions& options, QString* error) {
    if (!StartDeferred(options, error))
        return false;
    QString reason;
    // The database is opened synchronously after listening starts; a failure stops the server
    // again, so Start() leaves nothing running.
    if (!d->Open(&reason)) {
        Stop();
        if (error)
            *error = QStringLiteral("cannot open the database: %1").arg(reason);
        return false;
    }
    return true;
}

bool TSandboxServer::StartDeferred(const TSandboxOptions& options, QString* error) {
    // A running server is stopped first, so calling this again replaces it with one built from the
    // new options.
    Stop();
    d = std::make_unique<TImpl>(options);
    // Routes are registered before the listener thread starts.
    d->Routes();
    // An adopted socket takes precedence over options.port; d->port keeps whatever Bind() or
    // Adopt() returned.
    d->port = options.listenSocket >= 0 ? d->http.Adopt(options.listenSocket)
                                        : d->http.Bind(kHost, options.port);
    if (d->port <= 0) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2")
                         .arg(QLatin1String(kHost))
                         .arg(options.port);
        d.reset();
        return false;
    }
    // The thread holds the raw TImpl pointer; Stop() joins it before d is reset.
    d->thread = std::thread([impl = d.get()] {
        impl->http.listen_after_bind();
        impl->listenerDone = true;
    });
    return true;
}

void TSandboxServer::OpenInBackground(std::function<void(bool ok, const QString& error)> done) {
    // Does nothing before a start, and at most one opener runs per started server because only
    // Stop() joins it.
    if (!d || d->opener.joinable())
        return;
    d->opener = std::thread([impl = d.get(), done = std::move(done)] {
        QString error;
        const bool ok = impl->Open(&error);
        if (done)
            done(ok, error);
    });
}

void TSandboxServer::Stop() {
    if (!d)
        return;
    {
        std::lock_guard lock(d->stopMutex);
        // Every Sleep() and Ready() wait sees this and returns, so handler threads finish instead
        // of waiting on a database that may never open.
        d->stopping = true;
    }
    d->stopSignal.notify_all();
    // A stop before the listener has started its loop would be lost, and the
    // listener would wait for a connection for ever.
    while (!d->http.is_running() && !d->listenerDone)
        std::this_thread::yield();
    d->http.Shutdown();
    if (d->thread.joinable())
        d->thread.join();
    if (d->opener.joinable())
        d->opener.join();
    // The service is released only after no thread can reach it.
    d.reset();
}

bool TSandboxServer::IsRunning() const {
    // Running means started and not stopped; after StartDeferred() the database may still be
    // unopened.
    return d != nullptr;
}

quint16 TSandboxServer::Port() const {
    return d ? quint16(d->port) : 0;
}

QString TSandboxServer::Domain() const {
    return QStringLiteral("%1:%2").arg(QLatin1String(kHost)).arg(Port());
}

QString TSandboxServer::BaseUrl() const {
    return QStringLiteral("http://") + Domain();
}

QString TSandboxServer::LastConfirmationCode(const QString& loginOrPhone) const {
    return d ? d->service->LastConfirmationCode(loginOrPhone) : QString();
}

bool TSandboxServer::SetBalance(const QString& login, double amount) {
    // False when not running, as well as on the service's own refusals.
    return d && d->service->SetBalance(login, amount);
}

qint64 TSandboxServer::SeedBook(const QString& login, const QString& name, qint64 phones) {
    return d ? d->service->SeedBook(login, name, phones) : 0;
}

bool TSandboxServer::AdvanceClock(qint64 seconds) {
    return d && d->service->AdvanceClock(seconds);
}

void TSandboxServer::InjectFault(const QString& endpoint, const TFault& fault) {
    if (!d)
        return;
    std::lock_guard lock(d->faultMutex);
    // The same queues as the control route; the endpoint text is used as given, with no check of
    // the name.
    d->faults[endpoint.toStdString()].push_back(fault);
}

void TSandboxServer::ClearFaults() {
    if (!d)
        return;
    std::lock_guard lock(d->faultMutex);
    d->faults.clear();
}
