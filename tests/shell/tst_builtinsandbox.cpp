// "velura-sms --sandbox": the program starts its own service in a process of
// its own and signs in to it.
#include "app/sandboxprocess.h"
#include "core/paths.h"
#include "core/settingsstore.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The processes `parent` started, from every thread of it.
QList<qint64> Children(qint64 parent) {
    QList<qint64> found;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(parent));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks.filePath(task + QStringLiteral("/children")));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : list.readAll().split(' ')) {
            if (!pid.trimmed().isEmpty())
                found << pid.trimmed().toLongLong();
        }
    }
    return found;
}

// Gone, or ended and waiting to be reaped by whoever adopted it.
bool Ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// A socket listening on a free loopback port, as the program opens it.
int Listen(quint16* port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("cannot listen on loopback");
    *port = ntohs(address.sin_port);
    return listener;
}

bool Accepts(quint16 port) {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(client);
    return ok;
}

} // namespace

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
        // The service opens its database once the window is up.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(GetAppDataDir() + "/sandbox/sandbox.sqlite"),
                                 20000);
        // The real settings stay untouched.
        QVERIFY(!QFileInfo::exists(SettingsFilePath(false)));
        QCOMPARE(app.state(), QProcess::Running);

        // The service is a process of its own: the program maps none of its
        // libraries.
        const QList<qint64> children = Children(app.processId());
        QCOMPARE(children.size(), 1);
        const qint64 service = children.front();
        QCOMPARE(
            QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(service))).fileName(),
            "velura-sandbox");
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libsqlite3"));

        // Killed, the program leaves no service behind.
        app.kill();
        app.waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(Ended(service), 10000);
    }

    // What the user is told when the service cannot come up, or goes once it
    // was up; requests made meanwhile fail at once rather than wait for a
    // service that is gone.
    void failureIsTold_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("databaseIsFolder");
        QTest::addColumn<bool>("killedOnceUp");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("program missing")
            << "/nonexistent/velura-sandbox" << false << false
            << "The built-in sandbox is not installed (/nonexistent/velura-sandbox was not found)."
            << false;
        QTest::newRow("database cannot open")
            << VELURA_SANDBOX_PATH << true << false << "Cannot open the database: unable to open"
            << false;
        QTest::newRow("killed once up")
            << VELURA_SANDBOX_PATH << false << true << "velura-sandbox was killed" << true;
    }

    void failureIsTold() {
        QFETCH(QString, program);
        QFETCH(bool, databaseIsFolder);
        QFETCH(bool, killedOnceUp);
        QFETCH(QString, told);
        QFETCH(bool, stopped);
        QTemporaryDir dir;
        const QString database = dir.filePath("sandbox.sqlite");
        if (databaseIsFolder)
            QVERIFY(QDir().mkpath(database));
        quint16 port = 0;
        const int listener = Listen(&port);
        std::optional<QString> failed;
        bool failedStopped = false;
        TSandboxProcess child([&](const QString& message, bool wasUp) {
            failed = message;
            failedStopped = wasUp;
        });
        QString error;
        if (child.Start(listener, {program, database, true, true, 0}, &error)) {
            if (killedOnceUp) {
                QVERIFY(Accepts(port));
                const QList<qint64> children = Children(QCoreApplication::applicationPid());
                QCOMPARE(children.size(), 1);
                ::kill(pid_t(children.front()), SIGKILL);
            }
            QTRY_VERIFY_WITH_TIMEOUT(failed.has_value(), 20000);
        } else {
            failed = error;
        }
        QVERIFY2(failed->startsWith(told), qPrintable(*failed));
        QCOMPARE(failedStopped, stopped);
        QVERIFY(!Accepts(port));
    }

    // The child stops when the program lets it go, and is reaped.
    void stopsWithTheProgram() {
        QTemporaryDir dir;
        quint16 port = 0;
        const int listener = Listen(&port);
        bool failed = false;
        qint64 service = 0;
        {
            TSandboxProcess child([&failed](const QString&, bool) { failed = true; });
            QString error;
            QVERIFY2(
                child.Start(listener,
                            {VELURA_SANDBOX_PATH, dir.filePath("sandbox.sqlite"), true, false, 0},
                            &error),
                qPrintable(error));
            QVERIFY(Accepts(port));
            const QList<qint64> children = Children(QCoreApplication::applicationPid());
            QCOMPARE(children.size(), 1);
            service = children.front();
        }
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(service)));
        QVERIFY(!Accepts(port));
        QCoreApplication::processEvents();
        QVERIFY(!failed);
    }
};

QTEST_GUILESS_MAIN(TstBuiltInSandbox)
#include "tst_builtinsandbox.moc"
