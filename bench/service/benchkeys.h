#pragma once

#include "service/apikeys.h"

#include <QEventLoop>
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
