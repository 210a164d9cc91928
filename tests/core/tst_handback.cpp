#include "core/handback.h"

#include <QSemaphore>
#include <QTest>

#include <memory>

namespace {

// Both ways work leaves the UI thread, chosen by a test row.
template <class Work, class Done> void Run(bool longJob, QObject* owner, Work work, Done done) {
    if (longJob)
        RunLongJob(owner, std::move(work), std::move(done));
    else
        RunOnPool(owner, std::move(work), std::move(done));
}
template <class Work, class Done>
void RunLatest(bool longJob, QObject* owner, TLatestOnly& latest, Work work, Done done) {
    if (longJob)
        RunLatestLongJob(owner, latest, std::move(work), std::move(done));
    else
        RunLatestOnPool(owner, latest, std::move(work), std::move(done));
}

void WaitForWorkers() {
    QThreadPool::globalInstance()->waitForDone();
    LongJobPool()->waitForDone();
    QCoreApplication::processEvents();
}

} // namespace

class TstHandBack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyTheLatestLivingOwnerHearsBack_data() {
        QTest::addColumn<bool>("longJob");
        QTest::newRow("pool") << false;
        QTest::newRow("long job") << true;
    }
    // Results come back on the UI thread, in the latest request's order of
    // starting; a stale one and one whose owner went are both dropped.
    void onlyTheLatestLivingOwnerHearsBack() {
        QFETCH(bool, longJob);
        QObject owner;
        TLatestOnly latest;
        QStringList heard;
        QSemaphore firstMayFinish;
        RunLatest(
            longJob, &owner, latest,
            [&firstMayFinish] {
                firstMayFinish.acquire();
                return QStringLiteral("first");
            },
            [&heard](const QString& result) { heard << result; });
        bool onUiThread = false;
        RunLatest(
            longJob, &owner, latest, [] { return QStringLiteral("second"); },
            [&heard, &onUiThread](const QString& result) {
                onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                heard << result;
            });
        QTRY_COMPARE(heard, QStringList{QStringLiteral("second")});
        QVERIFY(onUiThread);
        firstMayFinish.release();
        WaitForWorkers();
        QCOMPARE(heard, QStringList{QStringLiteral("second")});

        // Dropped before it answers: nobody hears back.
        RunLatest(
            longJob, &owner, latest, [] { return 3; }, [&heard](int) { heard << "dropped"; });
        latest.Drop();
        WaitForWorkers();
        QCOMPARE(heard.size(), 1);

        auto gone = std::make_unique<QObject>();
        bool called = false;
        QSemaphore mayFinish;
        Run(
            longJob, gone.get(),
            [&mayFinish] {
                mayFinish.acquire();
                return 1;
            },
            [&called](int) { called = true; });
        gone.reset();
        mayFinish.release();
        WaitForWorkers();
        QVERIFY(!called);
    }

    // A long job never waits for a thread of the global pool, which the
    // painter waits on too: with every one of them busy it still finishes.
    void longJobsDoNotWaitForTheGlobalPool() {
        QThreadPool* global = QThreadPool::globalInstance();
        QSemaphore release;
        const int busy = global->maxThreadCount();
        for (int i = 0; i < busy; ++i)
            global->start([&release] { release.acquire(); });
        QObject owner;
        bool done = false;
        RunLongJob(
            &owner, [] { return 1; }, [&done](int) { done = true; });
        const bool finished = QTest::qWaitFor([&done] { return done; }, 5000);
        release.release(busy);
        global->waitForDone();
        QVERIFY(finished);
    }
};

QTEST_GUILESS_MAIN(TstHandBack)
#include "tst_handback.moc"
