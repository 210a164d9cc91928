#pragma once

#include "service/api3_key.h"
#include "service/decoders.h"

#include <QByteArray>
#include <QString>

#include <functional>

// What a call hands back: the value, or why there is none.
template <class T> struct TResult {
    bool ok = false;
    T value{};
    // 0 on success; else the service's code, the decoder's (decoders.cpp), the
    // engine's (formpost.h), kStartRefused or the key status (apikeys.h).
    int code = 0;
    // The service's own message on failure, empty when it sent none.
    QString serviceText;
    // The service said no, or nothing was sent; otherwise the answer was lost
    // or could not be read, and the request may have done its work.
    bool refused = false;
    // Nothing was sent for want of keys; code is the key status.
    bool keysFailed = false;
};

// An action as the session sends it: what differs from one action to the next.
template <class T> struct TServiceAction {
    TActionForm form;
    // Reads the answer's bytes, or the engine's failure number, into value
    // (empty on entry). A list answer is read on a pool thread.
    std::function<TAnswer(const QByteArray& answer, T& value)> decode;
};

// The result of a decoded answer.
template <class T> TResult<T> ResultOf(const TAnswer& answer, T value) {
    if (answer.ok)
        return {true, std::move(value), 0, {}, false, false};
    return {false, T{}, answer.code, answer.text, answer.refused, false};
}

// A failure before anything reached the service: inputs that make no request
// (kStartRefused), or no keys.
template <class T> TResult<T> NotSent(int code) {
    return {false, T{}, code, {}, true, code != kStartRefused};
}

// A decoder of an answer that holds at most kSmallAnswerBytes, read as text.
template <class T>
std::function<TAnswer(const QByteArray&, T&)> TextDecoder(TAnswer (*decode)(const QString&, T&)) {
    return [decode](const QByteArray& answer, T& value) {
        return decode(QString::fromUtf8(answer), value);
    };
}
