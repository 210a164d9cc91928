/*
 * Tests that PostForm delivers its answer on the thread that posted, and only after PostForm has
 * returned. Rows cover the test's own thread and a worker thread, and a URL with no host must give
 * the text "-403".
 */
#include "fakeserver.h"
#include "service/formpost.h"

#include <QTest>
#include <QThread>

#include <atomic>

class TstFormPost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // done runs on the thread that posted, never inside PostForm; the client
    // comes back after it was closed.
    void answerOnPostingThread_data() {
        QTest::addColumn<bool>("ownThread");
        QTest::addColumn<bool>("hasHost");
        QTest::addColumn<QString>("result");
        QTest::newRow("UI thread") << false << true << "{}";
        QTest::newRow("thread of its own") << true << true << "{}";
        QTest::newRow("thread of its own, no host") << true << false << "-403";
    }
    void answerOnPostingThread() {
        QFETCH(bool, ownThread);
        QFETCH(bool, hasHost);
        QFETCH(QString, result);
        // The client is closed first, so each row checks that the next post brings it back.
        ClosePostClient();
        TFakeServer server;
        const QUrl url(hasHost ? "http://" + server.Domain() + "/sms/3.0/x" : "http:///x");
        QThread thread;
        QObject context;
        if (ownThread) {
            thread.start();
            context.moveToThread(&thread);
        }
        std::atomic<bool> returned = false;
        std::atomic<bool> early = false;
        std::atomic<QThread*> answeredOn = nullptr;
        QString text;
        // The lambda runs on the thread `context` belongs to. For the worker rows that makes the
        // worker the posting thread; otherwise the call runs right here.
        QMetaObject::invokeMethod(&context, [&] {
            PostForm(url, "a=1", TPostOptions(), [&](const TPostResult& answer) {
                // This is true only when the callback fires before `returned` is set, that is,
                // from inside PostForm.
                early = !returned;
                text = answer.text;
                answeredOn = QThread::currentThread();
            });
            returned = true;
        });
        // QTRY_VERIFY keeps the event loop spinning until its time-out, so a queued answer can be
        // delivered.
        QTRY_VERIFY(answeredOn != nullptr);
        QVERIFY(!early);
        QCOMPARE(answeredOn, ownThread ? &thread : QThread::currentThread());
        QCOMPARE(text, result);
        // Stopping and joining the thread before it is destroyed; both calls do nothing when the
        // thread was never started.
        thread.quit();
        thread.wait();
    }
};

QTEST_GUILESS_MAIN(TstFormPost)
#include "tst_formpost.moc"
