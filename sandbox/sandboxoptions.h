#pragma once

#include <QString>

#include <functional>
#include <map>
#include <string>

// Settings of one sandbox instance. Defaults are the documented demo values.
struct TSandboxOptions {
    // 0: any free port.
    quint16 port = 0;
    // A socket already listening on 127.0.0.1, taken over instead of binding
    // `port`: a program can name the address at once and start the server
    // later, while the first requests wait in the socket's queue. The server
    // closes it.
    int listenSocket = -1;
    // Idle worker threads kept for the next connections; -1: a few per core.
    // The program's built-in sandbox, serving one client, keeps none.
    int keptWorkers = -1;
    // SQLite file; empty: a scratch file kept for the life of the server.
    QString dbPath;
    // Create the demo account with books, exceptions and past campaigns when absent.
    bool seed = false;
    // Seeded with the demo account: a campaign of 300 numbers whose batches went
    // out over the last 40 minutes, still delivering (statistics, charts).
    bool deliveryDemo = false;
    // Seeded with the demo account: a campaign of this many numbers sent two
    // hours ago in batches of 10,000 a minute (0: none; benchmarks use a million).
    qint64 largeCampaign = 0;
    QString demoLogin = QStringLiteral("demo@velura.example");
    QString demoPassword = QStringLiteral("demo1234");
    // Shared secret of the members-site "cs" signature; the client carries the same.
    QString membersConstant = QStringLiteral("velura-cs-v1");
    // Version offered by the update page; empty: the program's own version.
    QString updateVersion;
    // A client has this long from the first byte of a request to the end of its
    // headers, and as long again plus a second for every 64 KB for its body, so a
    // slow sender cannot keep a worker.
    int headerTimeoutMs = 10'000;
    // The body of one request; a larger one is refused with 413 and the
    // service's error answer.
    qint64 maxBodyBytes = qint64(256) << 20;
    // Request bodies held at once over all connections; a body that does not fit
    // is refused with 503 (413 when it could never fit).
    qint64 bodyBudgetBytes = qint64(512) << 20;
    // What "detectcountry" answers: the sandbox only sees loopback addresses.
    QString country = QStringLiteral("UA");
    // Receives the lines a real service would send by SMS (confirmation codes).
    // Unset: they are printed on standard output.
    std::function<void(const QString&)> log;
    // Sees every signed API request before it is answered: the action and its
    // decoded form fields (tests check which requests a flow made, in order).
    // Called on the server's threads.
    std::function<void(const QString& action,
                       const std::map<std::string, std::string, std::less<>>&)>
        onAction;
};
