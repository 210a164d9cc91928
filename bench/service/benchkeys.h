#pragma once

#include "core/endpoints.h"
#include "service/apikeys.h"

#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

// The keys of an account, for a benchmark that signs requests of its own:
// fetched as the session fetches them, and waited for here (a minute at most).
// None, with the key status on stderr, when there are none.
inline std::optional<TApiKeys> BenchKeys(const QString& login, const QString& password) {
    QEventLoop loop;
    std::optional<TKeysResult> keys;
    FetchKeys(login, password, false, &loop, [&](const TKeysResult& result) {
        keys = result;
        loop.quit();
    });
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    if (!keys)
        loop.exec();
    if (!keys || !keys->ok) {
        std::fprintf(stderr, "no keys: %d\n", keys ? keys->status : 0);
        return std::nullopt;
    }
    return keys->keys;
}

// Starts the stand-in service on a free port with its seeded accounts, its
// database in dir, and points the run's requests at it; its address
// ("http://127.0.0.1:port"), or empty with the reason on stderr.
inline QString StartBenchSandbox(QProcess& sandbox, const QTemporaryDir& dir) {
    sandbox.start(QStringLiteral(VELURA_SANDBOX_PATH),
                  {"--port", "0", "--seed", "--db", dir.filePath("sandbox.sqlite")});
    if (!sandbox.waitForReadyRead(30'000)) {
        std::fprintf(stderr, "sandbox did not start\n");
        return {};
    }
    const QString base = QString::fromUtf8(sandbox.readLine()).trimmed();
    SetServiceDomainForRun(base.section(QStringLiteral("//"), 1));
    return base;
}
