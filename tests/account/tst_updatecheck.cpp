/*
 * Tests the update check against pages, settings and a local server. IsNewerVersion reads the
 * version between the begin and end markers of a page and compares it with the local number.
 * CheckNewVersionIfDue records the day in the settings store under LastCheck only after its window
 * is shown, then asks the service and offers a newer version in a message box. All tests share one
 * scratch home, so settings written by one test are still there for the next.
 */
#include "account/updatecheck.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "fakeserver.h"
#include "modalanswerer.h"
#include "testhome.h"

#include <QFile>
#include <QTest>
#include <QWidget>

class TstUpdateCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void versions_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("local");
        QTest::addColumn<bool>("newer");
        // The rows imply the version is read as major times 100 plus minor: "6.10" matches 610,
        // and "6.9" is 609, which is older.
        const QString page("<p>VELURAVERSIONBEGIN%1VELURAVERSIONEND</p>");
        QTest::newRow("6.11 over 6.10") << page.arg("6.11") << 610 << true;
        QTest::newRow("same") << page.arg("6.10") << 610 << false;
        QTest::newRow("older") << page.arg("6.9") << 610 << false;
        QTest::newRow("reversed markers")
            << "VELURAVERSIONEND6.11VELURAVERSIONBEGIN" << 610 << false;
        // The same "beta" page counts as newer only for a local number below 500: 100 passes, 610
        // does not.
        QTest::newRow("beta below 500") << page.arg("beta") << 100 << true;
        QTest::newRow("beta above 500") << page.arg("beta") << 610 << false;
        QTest::newRow("no markers") << "<html>gone</html>" << 0 << false;
        QTest::newRow("empty") << "" << 100 << false;
    }
    void versions() {
        QFETCH(QString, page);
        QFETCH(int, local);
        QFETCH(bool, newer);
        QCOMPARE(IsNewerVersion(page, local), newer);
    }

    // The test build reports 100, which is below the 500 that the beta rows depend on.
    void ownVersion() { QCOMPARE(LocalVersionNumber(), 100); }

    // The day is recorded once the window shows, before any answer, readable
    // at once while the file is still being written, and kept on disk.
    void recordsTheDay() {
        SetServiceDomainForRun("127.0.0.1:1");
        Settings().bCheckNewVersion = true;
        QWidget window;
        // At 23:59, the 60 seconds added below cross midnight, so the second check falls on
        // 2026-03-10.
        const QDateTime now(QDate(2026, 3, 9), QTime(23, 59));
        CheckNewVersionIfDue(&window, now);
        QVERIFY(!OpenSettingsStore(false)->ValueExists(kMainSection, "LastCheck"));
        window.show();
        QTRY_COMPARE(OpenSettingsStore(false)->ReadDate(kMainSection, "LastCheck", {}), now.date());
        // The raw file is read only after pending writes finish, because the store can already
        // answer before the file is written.
        WaitForSettingsWrites();
        QFile ini(SettingsFilePath(false));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("LastCheck=2026-03-09"));
        // The next day checks again.
        QWidget next;
        CheckNewVersionIfDue(&next, now.addSecs(60));
        next.show();
        QTRY_COMPARE(OpenSettingsStore(false)->ReadDate(kMainSection, "LastCheck", {}),
                     QDate(2026, 3, 10));
    }

    // Started while the window is being built, the check reads the page once
    // the window shows and offers the newer version.
    void readsThePageOnceShown() {
        TFakeServer server;
        server.answerFor = [](const TFakeServer::TRequest&) {
            return TFakeServer::TAnswer{200, "VELURAVERSIONBEGIN99.99VELURAVERSIONEND",
                                        "text/html"};
        };
        SetServiceDomainForRun(server.Domain());
        Settings().bCheckNewVersion = true;
        // Answers No to the offer, so that exactly one box is counted.
        TModalAnswerer answerer(QMessageBox::No);
        QWidget window;
        CheckNewVersionIfDue(&window, QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
        window.show();
        QTRY_COMPARE(answerer.boxes.size(), 1);
        QCOMPARE(server.requests.value(0).path, "/newversioncheck.php?soft=sms&auto=yes");
    }

    // With the check switched off nothing is asked and nothing recorded.
    void offWritesNothing() {
        // Waiting first keeps a write still pending from an earlier test from recreating the file
        // after it is removed.
        WaitForSettingsWrites();
        QFile::remove(SettingsFilePath(false));
        Settings().bCheckNewVersion = false;
        QWidget window;
        CheckNewVersionIfDue(&window);
        QVERIFY(!OpenSettingsStore(false)->ValueExists(kMainSection, "LastCheck"));
    }
};

QTEST_MAIN(TstUpdateCheck)
#include "tst_updatecheck.moc"
