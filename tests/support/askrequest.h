#pragma once

#include "service/baseapi3.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <functional>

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
