// Not a test: run by hand (Release build), offscreen. Opens the phone list of
// an online book of 1,000,000 phones from a velura-sandbox process, then filters
// it keystroke by keystroke; prints the time to the shown list, the longest
// stall of the UI thread meanwhile, each keystroke's time, and the client's and
// the sandbox's own CPU time and peak memory apart. The books are seeded by a
// child run of this program, so neither the seeding nor the server's work is
// counted to the client.
#include "api3_getphonefromaddressbook.h"
#include "decoders.h"
#include "endpoints.h"
#include "phonelistview.h"
#include "sandboxserver.h"
#include "settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

qint64 CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// CPU time of another process so far, from /proc/PID/stat (utime + stime).
qint64 ProcessCpuMs(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // The fields after the command name, which may hold blanks, from state on.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// Peak memory of another process, from /proc/PID/status.
long ProcessPeakMb(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return 0;
}

// The child run: seeds the sandbox file with the two books, prints their ids.
int Seed(const QString& dbPath, qint64 phones) {
    TSandboxServer server;
    TSandboxOptions options;
    options.dbPath = dbPath;
    options.seed = true;
    options.log = [](const QString&) {};
    QString error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "sandbox: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 small = server.SeedBook(options.demoLogin, "Small", 10);
    const qint64 big = server.SeedBook(options.demoLogin, "Big", phones);
    std::printf("%lld %lld\n", static_cast<long long>(small), static_cast<long long>(big));
    return small && big ? 0 : 1;
}

// Opens the book and returns the milliseconds until it is shown.
qint64 Open(TfrmPhoneList& view, const QString& id, qint64* stallMs) {
    QEventLoop loop;
    QObject::connect(&view, &TfrmPhoneList::loaded, &loop, &QEventLoop::quit);
    // A 5 ms heartbeat: any longer gap is time the UI thread could not paint.
    QElapsedTimer beat;
    QTimer heartbeat;
    heartbeat.setInterval(5);
    *stallMs = 0;
    QObject::connect(&heartbeat, &QTimer::timeout,
                     [&] { *stallMs = std::max(*stallMs, beat.restart()); });
    view.m_strBookID = id;
    QElapsedTimer timer;
    timer.start();
    beat.start();
    heartbeat.start();
    view.Start();
    loop.exec();
    // The stall that ends when the rows are shown counts too.
    *stallMs = std::max(*stallMs, beat.elapsed());
    return timer.elapsed();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && QByteArray(argv[1]) == "--seed") {
        QCoreApplication app(argc, argv);
        return Seed(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("APPDATA", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QApplication app(argc, argv);
    const qint64 phones = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;

    const QString dbPath = home.filePath("sandbox.sqlite");
    QProcess seeder;
    seeder.start(QCoreApplication::applicationFilePath(),
                 {"--seed", dbPath, QString::number(phones)});
    seeder.waitForFinished(-1);
    const QList<QByteArray> seeded = seeder.readAllStandardOutput().trimmed().split(' ');
    if (seeder.exitCode() != 0 || seeded.size() != 2) {
        std::fprintf(stderr, "seeding failed\n");
        return 1;
    }
    const QString small = QString::fromLatin1(seeded.at(0));
    const QString big = QString::fromLatin1(seeded.at(1));

    QProcess sandbox;
    sandbox.start(QStringLiteral(VELURA_SANDBOX_PATH), {"--port", "0", "--db", dbPath});
    if (!sandbox.waitForReadyRead(30'000)) {
        std::fprintf(stderr, "sandbox did not start\n");
        return 1;
    }
    const QString base = QString::fromUtf8(sandbox.readLine()).trimmed();
    SetServiceDomainForRun(base.section(QStringLiteral("//"), 1));
    const qint64 serverPid = sandbox.processId();
    const TSandboxOptions options;
    Settings().sName = options.demoLogin;
    Settings().sPassword = options.demoPassword;

    TfrmPhoneList view;
    view.m_strLogin = options.demoLogin;
    view.m_strPassword = options.demoPassword;
    view.m_strBookName = "Big";
    view.resize(900, 600);
    view.show();
    qint64 stall = 0;
    // The account's keys are fetched once per run: not part of the figure.
    Open(view, small, &stall);
    const long before = PeakRssMb();
    const qint64 clientCpu = CpuMs();
    const qint64 serverCpu = ProcessCpuMs(serverPid);
    const qint64 openMs = Open(view, big, &stall);
    std::printf("%-40s %lld phones\n", "rows shown",
                static_cast<long long>(view.lstPhones.Count()));
    std::printf("%-40s %9lld ms\n", "open (request, decode, show)", static_cast<long long>(openMs));
    std::printf("%-40s %9lld ms\n", "  client CPU (all threads)",
                static_cast<long long>(CpuMs() - clientCpu));
    std::printf("%-40s %9lld ms\n", "  sandbox CPU (its process)",
                static_cast<long long>(ProcessCpuMs(serverPid) - serverCpu));
    std::printf("%-40s %9lld ms\n", "longest UI stall while opening",
                static_cast<long long>(stall));
    std::printf("%-40s %9ld MB (before: %ld MB)\n", "client peak memory", PeakRssMb(), before);
    std::printf("%-40s %9ld MB\n", "sandbox peak memory", ProcessPeakMb(serverPid));
    // Opened again: the rows shown so far give way to the new ones.
    const qint64 reopenMs = Open(view, big, &stall);
    std::printf("%-40s %9lld ms, longest UI stall %lld ms\n", "opened again",
                static_cast<long long>(reopenMs), static_cast<long long>(stall));

    // Where the time goes: the service's answer alone, then its decoding.
    QByteArray answer;
    QElapsedTimer request;
    request.start();
    QEventLoop wait;
    int code = 0;
    CallAPI3GetPhoneFromAddressBook(options.demoLogin, options.demoPassword, &wait,
                                    TBytesHandler{[&](const QByteArray& bytes) {
                                        answer = bytes;
                                        wait.quit();
                                    }},
                                    big, {}, code);
    wait.exec();
    std::printf("%-40s %9lld ms (%lld MB)\n", "answer alone (request to handler)",
                static_cast<long long>(request.elapsed()),
                static_cast<long long>(answer.size() / (1 << 20)));
    QElapsedTimer decode;
    decode.start();
    TPhoneList rows;
    (void)ParsePhoneList(answer, rows);
    std::printf("%-40s %9lld ms\n", "decoding alone (ParsePhoneList)",
                static_cast<long long>(decode.elapsed()));

    auto* search = view.findChild<QLineEdit*>("edtSearch");
    QString typed;
    for (const char c : {'3', '8', '0', '6', '0', '0', '1', '2', '3'}) {
        typed += QLatin1Char(c);
        QElapsedTimer timer;
        timer.start();
        search->setText(typed);
        QCoreApplication::processEvents();
        std::printf("keystroke \"%-12s\" %9lld ms\n", qPrintable(typed),
                    static_cast<long long>(timer.elapsed()));
    }
    for (int i = 0; i < 3; ++i) {
        typed.chop(1);
        QElapsedTimer timer;
        timer.start();
        search->setText(typed);
        QCoreApplication::processEvents();
        std::printf("backspace \"%-12s\" %9lld ms\n", qPrintable(typed),
                    static_cast<long long>(timer.elapsed()));
    }
    sandbox.terminate();
    sandbox.waitForFinished();
    return 0;
}
