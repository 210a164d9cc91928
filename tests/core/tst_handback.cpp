#include "core/handback.h"

#include <QSemaphore>
#include <QTest>

#include <memory>

class TstHandBack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Results come back on the UI thread, in the latest request's order of
    // starting; a stale one and one whose owner went are both dropped.
    void onlyTheLatestLivingOwnerHearsBack() {
        QObject owner;
        TLatestOnly latest;
        QStringList heard;
        QSemaphore firstMayFinish;
        RunLatestOnPool(
            &owner, latest,
            [&firstMayFinish] {
                firstMayFinish.acquire();
                return QStringLiteral("first");
            },
            [&heard](const QString& result) { heard << result; });
        bool onUiThread = false;
        RunLatestOnPool(
            &owner, latest, [] { return QStringLiteral("second"); },
            [&heard, &onUiThread](const QString& result) {
                onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                heard << result;
            });
        QTRY_COMPARE(heard, QStringList{QStringLiteral("second")});
        QVERIFY(onUiThread);
        firstMayFinish.release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(heard, QStringList{QStringLiteral("second")});

        latest.Drop();
        auto gone = std::make_unique<QObject>();
        bool called = false;
        QSemaphore mayFinish;
        RunOnPool(
            gone.get(),
            [&mayFinish] {
                mayFinish.acquire();
                return 1;
            },
            [&called](int) { called = true; });
        gone.reset();
        mayFinish.release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TstHandBack)
#include "tst_handback.moc"
