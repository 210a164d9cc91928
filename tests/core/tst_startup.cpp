/*
 * Tests the start-up helpers: the -LNG language switch that writes to the settings file, reading a
 * host override from a folder, version strings, and the single-instance guard through which a
 * later start asks the running one to show itself over a local socket. initTestCase calls
 * UseScratchHome before any test runs. The guard tests follow a fixed order: the first guard
 * acquires and listens, then a second guard on the same folder fails to acquire and notifies. The
 * last test starts a renamed copy of the built program as a child process and reads the settings
 * file it leaves.
 */
#include "core/instanceguard.h"
#include "core/settingsstore.h"
#include "core/startup.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// Path of the built program, fixed at compile time by the VELURA_APP_PATH macro; it is used both
// to read the program's version and to copy it.
QString App() {
    return QStringLiteral(VELURA_APP_PATH);
}

// Opens a new store on iniPath for each call, so it reads what an earlier store wrote once that
// store was destroyed. It returns an empty string when Language is absent from the main section.
QString StoredLanguage(const QString& iniPath) {
    TSettingsStore store(iniPath);
    return store.ReadString(kMainSection, "Language", {});
}

} // namespace

class TstStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    // The switch is matched in any case and anywhere in the argument ("x-LNG:german"), and the
    // name is stored upper-cased. An empty name after the colon still counts as handled and stores
    // an empty string. Rows that are not the switch expect "unchanged", the seed value that
    // lngSwitch writes first.
    void lngSwitch_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lower case") << "-lng:English" << true << "ENGLISH";
        QTest::newRow("inside") << "x-LNG:german" << true << "GERMAN";
        QTest::newRow("empty name") << "-LNG:" << true << "";
        QTest::newRow("tray") << "--tray" << false << "unchanged";
        QTest::newRow("none") << "" << false << "unchanged";
    }
    void lngSwitch() {
        QFETCH(QString, argument);
        QFETCH(bool, handled);
        QFETCH(QString, stored);
        const QString ini = SettingsFilePath(false);
        {
            // Seeds Language with a marker so that an untouched setting can be told from a cleared
            // one. The inner scope destroys this store before ParseLngSwitch runs.
            TSettingsStore store(ini);
            store.WriteString(kMainSection, "Language", "unchanged");
        }
        QCOMPARE(ParseLngSwitch(argument), handled);
        QCOMPARE(StoredLanguage(ini), stored);
    }

    void hostOverride_data() {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("host");
        // Only the first line counts: when it is empty, the result is empty even though a host
        // follows on the next line.
        QTest::newRow("no file") << QByteArray() << "";
        QTest::newRow("empty file") << QByteArray("") << "";
        QTest::newRow("first line empty") << QByteArray("\r\nhost.example\r\n") << "";
        // Blanks around the host are kept, and the line ends at the CR.
        QTest::newRow("untrimmed")
            << QByteArray(" host.example:8080 \r\nother") << " host.example:8080 ";
        // Never waited on: a FIFO counts as no file.
        QTest::newRow("fifo") << QByteArray("fifo") << "";
    }
    void hostOverride() {
        QFETCH(QByteArray, content);
        QFETCH(QString, host);
        QTemporaryDir dir;
        // "fifo" is a marker, not file data: a named pipe with mode 0600 is made in place of
        // host.txt.
        if (content == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("host.txt")).constData(), 0600), 0);
        } else if (!content.isNull()) {
            QFile f(dir.filePath("host.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // ReadHostOverride takes the folder, not the file, and looks for host.txt inside it.
        QCOMPARE(ReadHostOverride(dir.path()), host);
    }

    // The rows fix the expected digits for one- and two-digit minor and major parts. An empty
    // version yields "100", which matches AppVersion "1.00" (checked in fileVersions) with its dot
    // removed.
    void versions_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shortVersion");
        QTest::newRow("two-digit minor") << "6.10.0.75"
                                         << "610";
        QTest::newRow("one-digit minor") << "6.5.0.1"
                                         << "605";
        QTest::newRow("two-digit major") << "10.5.0.0"
                                         << "105";
        QTest::newRow("own") << ""
                             << "100";
    }
    void versions() {
        QFETCH(QString, version);
        QFETCH(QString, shortVersion);
        QCOMPARE(GetShortVersion(version), shortVersion);
    }

    // The no-argument form and the built program give the same four-part text. A missing path, an
    // ordinary executable, and a named pipe each give a null QString.
    void fileVersions() {
        QCOMPARE(AppVersion, "1.00");
        QCOMPARE(GetFileVersionText(), "1.0.0.1");
        QCOMPARE(GetFileVersionText(App()), "1.0.0.1");
        QCOMPARE(GetFileVersionText("/nonexistent/velura-sms"), QString());
        QCOMPARE(GetFileVersionText("/bin/sh"), QString());
        QTemporaryDir dir;
        const QString fifo = dir.filePath("velura-sms");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(GetFileVersionText(fifo), QString());
    }

    // Both guards use one folder: the first holds the lock and listens, so the second's TryAcquire
    // fails and its notice must arrive as showRequested within five seconds. The spy exists before
    // the notice is sent, so the signal cannot be missed.
    void laterStartAsksRunningOneToShow() {
        QTemporaryDir dir;
        TInstanceGuard first(dir.path());
        QVERIFY(first.TryAcquire());
        QVERIFY(first.Listen());
        QSignalSpy shown(&first, &TInstanceGuard::showRequested);
        TInstanceGuard second(dir.path());
        QVERIFY(!second.TryAcquire());
        QVERIFY(second.NotifyRunningInstance());
        QVERIFY(shown.wait(5000));
    }

    // A socket file a dead instance left is replaced, only this user may
    // connect, and a stranger's line shows nothing.
    void listenerTakesOverAndIgnoresStrangers() {
        QTemporaryDir dir;
        const QString socketPath = dir.filePath("VeluraSMS");
        // A plain file at the socket name plays what a dead instance left behind.
        QFile left(socketPath);
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        // Held in a unique_ptr so it can be destroyed in mid-test, to show that the socket file
        // goes with it.
        auto first = std::make_unique<TInstanceGuard>(dir.path());
        QVERIFY(first->TryAcquire());
        QVERIFY(first->Listen());
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(socketPath).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        // Only the owner's read and write bits are set once the file-type bits are masked off.
        QCOMPARE(info.st_mode & 0777, 0600u);

        QSignalSpy shown(first.get(), &TInstanceGuard::showRequested);
        // Three raw clients send a plain word, a 300-byte line, and the window message with an
        // extra character. None of these may raise showRequested, which is why the count below is
        // exactly one.
        for (const QByteArray& line : {QByteArray("hello\n"), QByteArray(300, 'x') + '\n',
                                       QByteArray(kMainWindowMessage) + "x\n"}) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, QFile::encodeName(socketPath).constData());
            QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            // Each client writes its whole line and closes at once, without going through
            // TInstanceGuard.
            QCOMPARE(::write(fd, line.constData(), line.size()), line.size());
            ::close(fd);
        }
        // The genuine notice is sent after the strangers' lines, so the single signal the spy
        // records must be this one.
        TInstanceGuard second(dir.path());
        QVERIFY(second.NotifyRunningInstance());
        QVERIFY(shown.wait(5000));
        QCOMPARE(shown.size(), 1);
        // The socket goes with the instance that answered on it.
        first.reset();
        QVERIFY(!QFile::exists(socketPath));
    }

    void noRunningInstanceToNotify() {
        QTemporaryDir dir;
        TInstanceGuard lone(dir.path());
        // With no listener in an empty folder, NotifyRunningInstance returns false.
        QVERIFY(!lone.NotifyRunningInstance());
    }

    // A copy named with "_PORT" keeps its settings beside itself; the switch
    // writes them without opening any window.
    void portableCopyStoresLanguage() {
        QTemporaryDir dir;
        // A lower-case "_port" is enough, so the name check ignores case.
        const QString copy = dir.filePath("velura-sms_port");
        QVERIFY(QFile::copy(App(), copy));
        QProcess p;
        // The switch is the only argument, and the process must exit with 0 on its own within 20
        // seconds.
        p.start(copy, {"-LNG:German"});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        // The file that must hold the upper-cased name is settings.ini beside the copy, not the
        // scratch home's file.
        QCOMPARE(StoredLanguage(dir.filePath("settings.ini")), "GERMAN");
    }
};

QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
