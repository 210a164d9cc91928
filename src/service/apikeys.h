#pragma once

#include "service/api3_key.h"

#include <QString>

#include <functional>

class QObject;

// Status of a key answer that carried neither both keys nor a failure status.
inline constexpr int kKeysMissing = -404;

// The outcome of a key request: the keys, or the status below.
struct TKeysResult {
    bool ok = false;
    TApiKeys keys;
    // With keys, the status the members site sent (0 when none).
    int status = 0;
    bool cached = false;
};

// The account's keys from login and password, with the members site's XML request
// (GETKEYS), without waiting: done runs on the UI thread while context lives, at
// once when the cached keys answer. The keys of the last successful request are
// kept for the run and returned without a request for the same login and password
// on the same service address unless force is set; a request for the same account
// that is still out is joined rather than sent again.
// status: -1 login or password empty; the request engine's failure code
// (PostFailure) when no answer came; -2 an answer without a RESPONSE element;
// otherwise the STATUS the members site sent, kKeysMissing when it sent no keys
// and no failure status. It goes to the configured domain (not "host.txt"), over
// HTTPS except to a loopback host, bounded by the time-outs and by a deadline of
// its own far shorter than other requests'. UI thread.
void FetchKeys(const QString& login, const QString& password, bool force, QObject* context,
               std::function<void(const TKeysResult&)> done);

// Reads the members site's key answer: false when it holds no RESPONSE element;
// otherwise the keys as sent (empty when missing) and the STATUS number (0 when
// there is none).
bool ParseKeyAnswer(const QString& answer, QString& publicKey, QString& privateKey, int& status);
