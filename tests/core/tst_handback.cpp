#include "core/handback.h"

#include <QSemaphore>
#include <QTest>

#include <memory>
#include <optional>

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

#if defined(__GNUC__) && defined(__x86_64__)
// XGETBV with ECX=1 reads which register states are in use (CPUID 0xD.1 EAX bit 2).
bool XgetbvStateInUse() {
    unsigned eax = 0, ebx = 0, ecx = 1, edx = 0;
    asm volatile("cpuid" : "=a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx) : "a"(0xD), "c"(1));
    return eax & (1u << 2);
}
bool UpperHalvesInUse() {
    unsigned low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return low & (1u << 2); // the AVX state: upper halves of YMM0-15
}
#endif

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

    void jobsDoNotWaitForABusyPool_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("long job, global pool busy") << false;
        QTest::newRow("answer, long-job pool busy") << true;
    }
    // A long job never waits for a thread of the global pool, which the
    // painter waits on too; an answer never waits behind long jobs, which can
    // hold every thread of theirs for minutes: with every one of them busy it
    // still finishes.
    void jobsDoNotWaitForABusyPool() {
        QFETCH(bool, answer);
        QThreadPool* busyPool = answer ? LongJobPool() : QThreadPool::globalInstance();
        QSemaphore release;
        const int busy = busyPool->maxThreadCount();
        for (int i = 0; i < busy; ++i)
            busyPool->start([&release] { release.acquire(); });
        QObject owner;
        bool done = false;
        const auto work = [] { return 1; };
        const auto heard = [&done](int) { done = true; };
        if (answer)
            RunAnswerJob(&owner, work, heard);
        else
            RunLongJob(&owner, work, heard);
        const bool finished = QTest::qWaitFor([&done] { return done; }, 5000);
        release.release(busy);
        busyPool->waitForDone();
        QVERIFY(finished);
    }

    // A thread made while the UI thread's upper vector halves are dirty
    // inherits them, and Qt's SSE string code then runs some four times
    // slower: a job starts clean even on a thread made from a dirty state.
    void jobsStartWithCleanVectorState() {
#if defined(__GNUC__) && defined(__x86_64__)
        if (!__builtin_cpu_supports("avx") || !XgetbvStateInUse())
            QSKIP("needs AVX and XGETBV's state-in-use bitmap");
        QThreadPool fresh;
        QObject owner;
        std::optional<bool> dirty;
        asm volatile("vpcmpeqb %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
        const bool dirtyHere = UpperHalvesInUse();
        HandBackDetail::Start(
            &fresh, &owner, [] { return UpperHalvesInUse(); },
            [&dirty](bool inUse) { dirty = inUse; });
        asm volatile("vzeroupper" ::: "xmm0");
        QVERIFY(dirtyHere);
        QTRY_VERIFY(dirty.has_value());
        QVERIFY(!*dirty);
#else
        QSKIP("x86-64 only");
#endif
    }
};

QTEST_GUILESS_MAIN(TstHandBack)
#include "tst_handback.moc"
