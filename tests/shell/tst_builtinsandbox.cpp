// "velura-sms --sandbox": the program starts its own service and signs in to it.
#include "core/paths.h"
#include "core/settingsstore.h"
#include "testhome.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

class TstBuiltInSandbox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void startsOnItsOwnServiceWithTheDemoAccount() {
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(VELURA_APP_PATH), {"--sandbox"});
        QVERIFY(app.waitForStarted());
        const QString settings =
            QFileInfo(SettingsFilePath(false)).absolutePath() + "/Velura SMS (sandbox).ini";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(settings), 20000);
        QCOMPARE(TSettingsStore(settings).ReadString(kMainSection, "UName", {}),
                 "demo@velura.example");
        // The sandbox opens its database once the window is up.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(GetAppDataDir() + "/sandbox/sandbox.sqlite"),
                                 20000);
        // The real settings stay untouched.
        QVERIFY(!QFileInfo::exists(SettingsFilePath(false)));
        QCOMPARE(app.state(), QProcess::Running);
        app.kill();
        app.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TstBuiltInSandbox)
#include "tst_builtinsandbox.moc"
