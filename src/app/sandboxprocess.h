#pragma once

#include <QString>

#include <functional>
#include <memory>

class QProcess;

// velura-sandbox run as a child of this program, serving on a socket this
// program opened, so the program's own process carries none of the service
// (its database, HTTP server and crypto libraries, its threads), as with a
// real service. The child reads its standard input, a pipe only this process
// writes to: it stops when this object goes, and also when this process dies
// in any way. UI thread only.
class TSandboxProcess {
public:
    struct TLaunch {
        QString program; // the velura-sandbox executable
        QString dbPath;
        bool seed = false;
        bool deliveryDemo = false;
        int keptWorkers = -1;
    };
    // Why the child could not start or ended while this object lives, for
    // the user (the database's failure in the user's language); stopped when
    // a service that had come up went away (killed, or ended by a signal).
    // Called from the event loop, once.
    using TFailed = std::function<void(const QString& message, bool stopped)>;

    explicit TSandboxProcess(TFailed failed);
    // Asks the child to stop, kills it when it does not, and reaps it.
    ~TSandboxProcess();
    TSandboxProcess(const TSandboxProcess&) = delete;
    TSandboxProcess& operator=(const TSandboxProcess&) = delete;

    // Hands `listener` to a new child and closes this process's copy: should
    // the child end, requests fail at once instead of waiting in the queue.
    // False with the user's text when the program is missing; later failures
    // go to `failed`. Once.
    bool Start(int listener, const TLaunch& launch, QString* error);

private:
    void Ended();
    void TakeErrors();
    void Report(const QString& message, bool stopped);

    TFailed m_failed;
    std::unique_ptr<QProcess> m_process;
    // The child's last line on standard error: why it ended.
    QString m_lastError;
    QByteArray m_partialLine;
};
