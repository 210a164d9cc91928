/*
 * Unit tests for delivery status counting and for TDeliveryWatch. The data-driven tally test feeds
 * lists of status strings to TallyDelivery and checks the delivered, failed and pending counts and
 * Done(). followsUntilDone gives the watch a fake query that answers each id from its own queue
 * after a 5 ms timer, then checks the signals, how often each id was asked and how many queries
 * overlapped.
 */
#include "statistics/deliverywatch.h"

#include <QSignalSpy>
#include <QTest>

class TstDeliveryWatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tally_data() {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<int>("delivered");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("done");
        QTest::newRow("all delivered")
            << QStringList{"DELIVERED", "DELIVERED"} << 2 << 0 << 0 << true;
        QTest::newRow("final failures")
            << QStringList{"DELIVERED", "NOT_DELIVERED", "INVALID_PHONE_NUMBER", "SPAM"} << 1 << 3
            << 0 << true;
        QTest::newRow("one still sent") << QStringList{"DELIVERED", "SENT"} << 1 << 0 << 1 << false;
        // A bare "0" status is expected to count as pending.
        QTest::newRow("queued") << QStringList{"0"} << 0 << 0 << 1 << false;
        // An empty list gives all-zero counts and is still expected to be not done.
        QTest::newRow("nothing yet") << QStringList{} << 0 << 0 << 0 << false;
    }
    void tally() {
        QFETCH(QStringList, statuses);
        QFETCH(int, delivered);
        QFETCH(int, failed);
        QFETCH(int, pending);
        QFETCH(bool, done);
        const TDeliveryTally tally = TallyDelivery(statuses);
        QCOMPARE(tally, (TDeliveryTally{delivered, failed, pending}));
        QCOMPARE(tally.Done(), done);
    }

    // Campaigns are asked about one at a time until each is done; a failed
    // answer is asked again; each campaign is told once.
    void followsUntilDone() {
        QHash<QString, QList<QPair<bool, QStringList>>> answers;
        // Campaign 7 first gets a failed answer, then one still SENT, then one DELIVERED and one
        // SPAM, which the last signal's counts of 1 and 1 check.
        answers["7"] = {{false, {}}, {true, {"SENT", "DELIVERED"}}, {true, {"DELIVERED", "SPAM"}}};
        answers["8"] = {{true, {"DELIVERED"}}};
        QStringList asked;
        int inFlight = 0, mostInFlight = 0;
        TDeliveryWatch watch([&](const QString& id, auto reply) {
            asked << id;
            mostInFlight = std::max(mostInFlight, ++inFlight);
            const auto answer = answers[id].takeFirst();
            // Deferring the reply lets overlapping queries show up in mostInFlight.
            QTimer::singleShot(5, [&inFlight, answer, reply] {
                --inFlight;
                reply(answer.first, answer.second);
            });
        });
        watch.SetIntervals(10, 40);
        QSignalSpy done(&watch, &TDeliveryWatch::deliveryDone);
        watch.Watch("7", "Sale");
        watch.Watch("8", "Notice");
        // The repeated Watch of "8" must not cause a second query or a second signal.
        watch.Watch("8", "Notice");
        QTRY_COMPARE(done.size(), 2);
        // "8" finishes first because its only answer is final, while "7" needs three.
        QCOMPARE(done.at(0).at(0).toString(), QString("8"));
        QCOMPARE(done.at(1).at(1).toString(), QString("Sale"));
        QCOMPARE(done.at(1).at(2).value<qsizetype>(), 1);
        QCOMPARE(done.at(1).at(3).value<qsizetype>(), 1);
        QCOMPARE(asked.count("7"), 3);
        QCOMPARE(asked.count("8"), 1);
        QCOMPARE(mostInFlight, 1);
        QVERIFY(!watch.IsWatching("7"));
        // Waiting after both signals checks that nothing more is emitted.
        QTest::qWait(100);
        QCOMPARE(done.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstDeliveryWatch)
#include "tst_deliverywatch.moc"
