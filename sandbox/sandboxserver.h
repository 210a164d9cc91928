#pragma once

#include "sandbox/sandboxoptions.h"

#include <QString>

#include <functional>
#include <memory>

// How the next answers of one endpoint misbehave (tests of the client's failure paths).
enum class TFaultKind {
    Http500, // status 500
    Http404, // status 404
    Cut,     // headers promise a body, then the connection is closed
    Delay,   // the normal answer, after delayMs
    NotJson, // status 200 with an HTML page
    Error,   // {"error": ..., "code": code}
    Huge,    // status 200 with a JSON body of `bytes` bytes
    Trickle, // the same body, one byte every delayMs
};

struct TFault {
    TFaultKind kind = TFaultKind::Http500;
    int count = 1;
    int code = 500;
    int delayMs = 3000;
    qint64 bytes = qint64(64) << 20;
    int skip = 0; // answers given normally before the fault starts
};

// The stand-in service on 127.0.0.1, plain HTTP, answering on its own threads.
class TSandboxServer {
public:
    TSandboxServer();
    ~TSandboxServer();
    TSandboxServer(const TSandboxServer&) = delete;
    TSandboxServer& operator=(const TSandboxServer&) = delete;

    // Opens the database and starts listening; false with a reason when either fails.
    bool Start(const TSandboxOptions& options, QString* error = nullptr);
    // Starts listening at once and leaves opening and seeding the database to
    // OpenInBackground(); requests wait for that. A program can bring its window
    // up first. False with a reason when it cannot listen.
    bool StartDeferred(const TSandboxOptions& options, QString* error = nullptr);
    // Opens the database on a thread of its own, once; `done` is called on that
    // thread with the outcome.
    void OpenInBackground(std::function<void(bool ok, const QString& error)> done);
    void Stop();
    bool IsRunning() const;

    quint16 Port() const;
    // "127.0.0.1:PORT": the form the client's base-domain setting takes.
    QString Domain() const;
    // "http://127.0.0.1:PORT".
    QString BaseUrl() const;

    // The code last "sent by SMS" to an account, by login or phone; empty if none.
    QString LastConfirmationCode(const QString& loginOrPhone) const;
    bool SetBalance(const QString& login, double amount);
    // Moves the service's clock on, so scheduled sending and delivery can be watched
    // without waiting. False when that would move it a century or more from now.
    bool AdvanceClock(qint64 seconds);
    // An address book of `phones` generated numbers (benchmarks); its id, 0 on failure.
    qint64 SeedBook(const QString& login, const QString& name, qint64 phones);

    // `endpoint` is the action name ("getUserBalance"), "GETKEYS", a members request
    // ("registration"), "login", "newversioncheck", "download", or "*" for any.
    void InjectFault(const QString& endpoint, const TFault& fault);
    void ClearFaults();

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};
