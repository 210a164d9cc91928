#pragma once

#include "service/apikeys.h"
#include "service/session.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <optional>

// Calls a test makes itself and waits for, up to 20 s, with the event loop
// running (the session hands back on the UI thread).

// Code of a wait that saw no answer in time.
inline constexpr int kNoAnswerInTime = -999;

template <class T> TResult<T> AwaitCall(const TServiceSession& session, TServiceAction<T> action) {
    QObject context;
    std::optional<TResult<T>> result;
    session.Call<T>(&context, std::move(action),
                    [&result](const TResult<T>& answer) { result = answer; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 20000))
        return {false, T{}, kNoAnswerInTime, {}, false, false};
    return *result;
}

// The answer to action as the service sent it (or the engine's failure number),
// for a test that reads it with a decoder of its own; the code when nothing was
// sent, empty when no answer came.
template <class T> QString AskAction(const TServiceSession& session, TServiceAction<T> action) {
    QObject context;
    std::optional<TResult<QByteArray>> result;
    session.Send(&context, action.form,
                 [&result](const TResult<QByteArray>& answer) { result = answer; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 20000))
        return {};
    return result->ok ? QString::fromUtf8(result->value) : QString::number(result->code);
}

inline TKeysResult AwaitKeys(const QString& login, const QString& password, bool force) {
    QObject context;
    std::optional<TKeysResult> result;
    FetchKeys(login, password, force, &context,
              [&result](const TKeysResult& keys) { result = keys; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 20000))
        return {false, {}, kNoAnswerInTime, false};
    return *result;
}
