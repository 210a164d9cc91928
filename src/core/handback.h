#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#include <utility>

// The one way work leaves the UI thread and comes back: the work runs on a pool
// thread, its result is handed to `done` on the UI thread while `owner` lives, and
// a result that finds its owner gone is dropped.

// The latest of an owner's requests. A view that starts a reload before the last
// one answered takes a new token; answers carrying an older token are stale and
// dropped, so a slow first answer never overwrites a newer list.
class TLatestOnly {
public:
    class TToken {
    public:
        TToken() = default;

    private:
        friend class TLatestOnly;
        explicit TToken(quint64 value) : m_value(value) {}
        quint64 m_value = 0;
    };

    // A new latest request; every token taken before is stale from now on.
    TToken Next() { return TToken(++m_latest); }
    // Makes every token taken so far stale (the view was cleared or closed).
    void Drop() { ++m_latest; }
    bool IsLatest(TToken token) const { return token.m_value == m_latest; }

private:
    quint64 m_latest = 0;
};

// Runs `fn` on the UI thread while owner lives (a finished request or worker
// reporting back). Any thread; the pointer is taken on the owner's thread.
template <class Fn> void HandBack(QPointer<QObject> alive, Fn fn) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, fn = std::move(fn)]() mutable {
            if (alive)
                fn();
        },
        Qt::QueuedConnection);
}

namespace HandBackDetail {

// Clears the upper halves of the calling thread's vector registers. A new
// thread inherits its creator's register state: a pool thread made while the
// UI thread's upper halves were dirty ran Qt's SSE string code with the
// AVX-to-SSE transition penalty, four times the CPU, until something ran
// VZEROUPPER. Other work the global pool's threads ran happened to do that;
// nothing the long-job pool's ran did. So every job starts clean. Any thread;
// a no-op without AVX.
void ClearVectorState();

template <class Work, class Done>
void Start(QThreadPool* pool, QObject* owner, Work work, Done done) {
    QPointer<QObject> alive(owner);
    pool->start([alive, work = std::move(work), done = std::move(done)]() mutable {
        ClearVectorState();
        auto result = work();
        HandBack(alive, [result = std::move(result), done = std::move(done)]() mutable {
            done(std::move(result));
        });
    });
}

template <class Done> auto LatestOnly(TLatestOnly& latest, Done done) {
    const TLatestOnly::TToken token = latest.Next();
    TLatestOnly* const holder = &latest;
    return [holder, token, done = std::move(done)](auto result) mutable {
        if (holder->IsLatest(token))
            done(std::move(result));
    };
}

// A pool of the program's own, made on first use with the application as its
// parent. At least two threads: room for the list a send is built from beside
// a preview still running.
inline QThreadPool* OwnPool(QPointer<QThreadPool>& pool, const char* name) {
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(QString::fromLatin1(name));
        pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    }
    return pool;
}

} // namespace HandBackDetail

// The threads of long list work: a million numbers checked, grouped or
// previewed, a group send's body, an export. Qt's global pool also serves the
// raster painter, which waits for one of its threads mid-paint, so work that
// can take more than some milliseconds never runs there. Work goes in through
// RunLongJob, RunLatestLongJob or StartLongJob, which start it clean
// (ClearVectorState); tests wait on it here. UI thread.
inline QThreadPool* LongJobPool() {
    static QPointer<QThreadPool> pool;
    return HandBackDetail::OwnPool(pool, "longJobs");
}

// The threads that read long list answers (TServiceSession's calls), apart
// from LongJobPool: work there that no view waits on (the number hints of a
// book of millions, a save) can hold all its threads for seconds, and an
// answer queued behind it kept a view's busy bar up as long. UI thread.
inline QThreadPool* AnswerPool() {
    static QPointer<QThreadPool> pool;
    return HandBackDetail::OwnPool(pool, "answers");
}

// Runs work on Qt's global pool and hands its result to done on the UI thread
// while owner lives: for work of some milliseconds at most. UI thread.
template <class Work, class Done> void RunOnPool(QObject* owner, Work work, Done done) {
    HandBackDetail::Start(QThreadPool::globalInstance(), owner, std::move(work), std::move(done));
}

// The same, for the latest request only: done runs when owner lives and no newer
// request was started with `latest` in the meantime. UI thread.
template <class Work, class Done>
void RunLatestOnPool(QObject* owner, TLatestOnly& latest, Work work, Done done) {
    RunOnPool(owner, std::move(work), HandBackDetail::LatestOnly(latest, std::move(done)));
}

// RunOnPool and RunLatestOnPool for work over a whole list, on LongJobPool.
template <class Work, class Done> void RunLongJob(QObject* owner, Work work, Done done) {
    HandBackDetail::Start(LongJobPool(), owner, std::move(work), std::move(done));
}
template <class Work, class Done>
void RunLatestLongJob(QObject* owner, TLatestOnly& latest, Work work, Done done) {
    RunLongJob(owner, std::move(work), HandBackDetail::LatestOnly(latest, std::move(done)));
}

// RunLongJob on AnswerPool, for reading a long list answer.
template <class Work, class Done> void RunAnswerJob(QObject* owner, Work work, Done done) {
    HandBackDetail::Start(AnswerPool(), owner, std::move(work), std::move(done));
}

// Runs task on LongJobPool with nothing to hand back: it delivers its own
// result or only lets go of what it holds. UI thread.
template <class Task> void StartLongJob(Task task) {
    LongJobPool()->start([task = std::move(task)]() mutable {
        HandBackDetail::ClearVectorState();
        task();
    });
}
