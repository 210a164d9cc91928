#pragma once

#include "service/api3_key.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTest>

#include <functional>

// Receives the answer body of a request a test sends, or a failure number as text.
using TRequestHandler = std::function<void(const QString& result)>;
// The same as the bytes the service wrote; spelled out at the call
// (TBytesHandler{...}) so a handler of either kind picks its overload.
struct TBytesHandler {
    std::function<void(const QByteArray& answer)> handle;
};

// Sends form signed with keys the test chose (a fake server's, or keys fetched
// once for a sandbox account); false with kStartRefused in code when the inputs
// make no request.
inline bool StartForm(const TActionForm& form, const TApiKeys& keys, QObject* context,
                      TBytesHandler handler, int& code) {
    code = form.refused ? kStartRefused : 0;
    if (form.refused)
        return false;
    PostActionForm(form, keys, context, std::move(handler.handle));
    return true;
}
inline bool StartForm(const TActionForm& form, const TApiKeys& keys, QObject* context,
                      TRequestHandler handler, int& code) {
    return StartForm(form, keys, context,
                     TBytesHandler{[handler = std::move(handler)](const QByteArray& answer) {
                         handler(QString::fromUtf8(answer));
                     }},
                     code);
}

// One answer of a request a test starts itself: the answer text, the start's
// code when nothing was sent, or empty when no answer came within 20 s.
inline QString Ask(const std::function<bool(QObject*, TRequestHandler, int&)>& start) {
    QObject context;
    QString answer;
    bool done = false;
    int code = 0;
    if (!start(
            &context,
            [&](const QString& text) {
                answer = text;
                done = true;
            },
            code))
        return QString::number(code);
    return QTest::qWaitFor([&] { return done; }, 20000) ? answer : QString();
}
