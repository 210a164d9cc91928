#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <utility>

// Runs work on the shared pool and hands its result to done on the UI thread
// while owner lives; a result that finds its owner gone is dropped.
template <class Work, class Done> void RunOnPool(QObject* owner, Work work, Done done) {
    QPointer<QObject> alive(owner);
    QThreadPool::globalInstance()->start(
        [alive, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, result = std::move(result), done = std::move(done)]() mutable {
                    if (alive)
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        });
}
