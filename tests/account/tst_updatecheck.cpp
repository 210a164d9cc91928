#include "settings.h"
#include "settingsstore.h"
#include "testhome.h"
#include "updatecheck.h"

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
        const QString page("<p>VELURAVERSIONBEGIN%1VELURAVERSIONEND</p>");
        QTest::newRow("6.11 over 6.10") << page.arg("6.11") << 610 << true;
        QTest::newRow("same") << page.arg("6.10") << 610 << false;
        QTest::newRow("older") << page.arg("6.9") << 610 << false;
        QTest::newRow("reversed markers")
            << "VELURAVERSIONEND6.11VELURAVERSIONBEGIN" << 610 << false;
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

    void ownVersion() { QCOMPARE(LocalVersionNumber(), 100); }

    // With the check switched off nothing is asked and nothing recorded.
    void offWritesNothing() {
        Settings().bCheckNewVersion = false;
        QWidget window;
        CheckNewVersionIfDue(&window);
        QVERIFY(!OpenSettingsStore(false)->ValueExists(kMainSection, "LastCheck"));
    }
};

QTEST_MAIN(TstUpdateCheck)
#include "tst_updatecheck.moc"
