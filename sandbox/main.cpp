/*
 * Runs the server from the command line. It checks the options and starts nothing while one is
 * bad, builds TSandboxOptions, and starts the server. It then waits for the database to open in
 * the background, announces the address, and serves until a stop signal or the end of a watched
 * pipe. Exit status 2 means a bad option, 1 a server that could not start, kSandboxExitNoDatabase
 * a database that could not open, and 0 a normal stop.
 */
#include "sandbox/sandboxexit.h"
#include "sandbox/sandboxserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <future>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// A descriptor this process was given, or nullopt when the text names none.
std::optional<int> GivenFd(const QString& text) {
    bool ok = false;
    const int fd = text.toInt(&ok);
    // F_GETFD fails on a number that is not an open descriptor here, so "7" is accepted only when
    // descriptor 7 is open.
    if (!ok || fd < 0 || ::fcntl(fd, F_GETFD) < 0)
        return std::nullopt;
    return fd;
}

// Until SIGINT or SIGTERM (blocked, read from `signals`), or the end of
// `watched` when it is given: the program at the pipe's other end is gone,
// however it ended.
void WaitForStop(int signals, int watched) {
    pollfd waits[2] = {{signals, POLLIN, 0}, {watched, POLLIN, 0}};
    for (;;) {
        // With watched at -1, only the signal descriptor is polled.
        if (::poll(waits, watched >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            // Any other poll failure ends the wait, and with it the server.
            return;
        }
        // The signal is left unread; seeing it readable is enough to stop.
        if (waits[0].revents != 0)
            return;
        if (waits[1].revents != 0) {
            char bytes[256];
            // Whatever the pipe carries is read and dropped so it does not stay readable; only its
            // end (0 bytes) or a real read error stops the wait.
            const ssize_t got = ::read(watched, bytes, sizeof bytes);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                return;
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    // Blocked before any thread starts, so only the wait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velura-sandbox"));

    // Its values are the defaults shown by --help and used when an option is not given.
    const TSandboxOptions defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in for the SMS service, its members site and update page."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("8765"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("SQLite file of the state."),
                                QStringLiteral("FILE"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Create the demo account when it is missing."));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("Demo login."),
                                   QStringLiteral("L"), defaults.demoLogin);
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Demo password."),
                                      QStringLiteral("P"), defaults.demoPassword);
    const QCommandLineOption constant(
        QStringLiteral("members-constant"),
        QStringLiteral("Shared secret of the members-site signature."), QStringLiteral("TEXT"),
        defaults.membersConstant);
    const QCommandLineOption version(QStringLiteral("update-version"),
                                     QStringLiteral("Version offered by the update page."),
                                     QStringLiteral("VERSION"));
    const QCommandLineOption country(QStringLiteral("country"),
                                     QStringLiteral("Country the members site detects."),
                                     QStringLiteral("CC"), defaults.country);
    const QCommandLineOption deliveryDemo(
        QStringLiteral("delivery-demo"),
        QStringLiteral("With --seed: a campaign of 300 numbers still delivering."));
    const QCommandLineOption large(
        QStringLiteral("large-campaign"),
        QStringLiteral("With --seed: a campaign of N numbers (benchmarks: 1000000)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption listenFd(
        QStringLiteral("listen-fd"),
        QStringLiteral("Serve on this socket, already listening on 127.0.0.1, instead of --port."),
        QStringLiteral("FD"));
    const QCommandLineOption watchFd(
        QStringLiteral("watch-fd"),
        QStringLiteral("End when this descriptor reaches its end (the program holding the "
                       "pipe's other end is gone)."),
        QStringLiteral("FD"));
    const QCommandLineOption keptWorkers(
        QStringLiteral("kept-workers"),
        QStringLiteral("Idle worker threads kept for the next connections (-1: a few per core)."),
        QStringLiteral("N"), QStringLiteral("-1"));
    parser.addOptions({port, db, seed, login, password, constant, version, country, deliveryDemo,
                       large, listenFd, watchFd, keptWorkers});
    parser.process(app);

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    // toUInt refuses signs and non-digits, and the range check keeps the value within the quint16
    // it is stored in.
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "velura-sandbox: bad port %s\n", qPrintable(parser.value(port)));
        return 2;
    }

    std::optional<int> listening;
    // listening stays empty when the option is not given, and the port is used then.
    if (parser.isSet(listenFd) && !(listening = GivenFd(parser.value(listenFd)))) {
        std::fprintf(stderr, "velura-sandbox: bad --listen-fd %s\n",
                     qPrintable(parser.value(listenFd)));
        return 2;
    }
    std::optional<int> watched;
    if (parser.isSet(watchFd) && !(watched = GivenFd(parser.value(watchFd)))) {
        std::fprintf(stderr, "velura-sandbox: bad --watch-fd %s\n",
                     qPrintable(parser.value(watchFd)));
        return 2;
    }
    bool workersOk = false;
    const int workers = parser.value(keptWorkers).toInt(&workersOk);
    // -1 is kept, meaning a few workers per core; anything lower is refused.
    if (!workersOk || workers < -1) {
        std::fprintf(stderr, "velura-sandbox: bad --kept-workers %s\n",
                     qPrintable(parser.value(keptWorkers)));
        return 2;
    }

    TSandboxOptions options;
    options.port = quint16(portNumber);
    if (listening) {
        // Ours alone from here: nothing this process starts inherits it.
        ::fcntl(*listening, F_SETFD, FD_CLOEXEC);
        options.listenSocket = *listening;
    }
    options.keptWorkers = workers;
    options.seed = parser.isSet(seed);
    options.deliveryDemo = parser.isSet(deliveryDemo);
    // Text that is not a number gives 0 here, without an error.
    options.largeCampaign = parser.value(large).toLongLong();
    options.demoLogin = parser.value(login);
    options.demoPassword = parser.value(password);
    options.membersConstant = parser.value(constant);
    options.updateVersion = parser.value(version);
    options.country = parser.value(country);
    options.dbPath = parser.value(db);
    if (options.dbPath.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // The directory is created first so the file can be created in it.
        QDir().mkpath(dir);
        options.dbPath = dir + QStringLiteral("/sandbox.sqlite");
    }

    // Outlives the server, whose opening thread sets it.
    std::promise<std::optional<QString>> opening;
    TSandboxServer server;
    QString error;
    // A failure here exits with status 1, before any database work.
    if (!server.StartDeferred(options, &error)) {
        std::fprintf(stderr, "velura-sandbox: %s\n", qPrintable(error));
        return 1;
    }
    // Requests wait for the database meanwhile. A failure to open it has a
    // status of its own, so a program that started this one can say so.
    server.OpenInBackground([&opening](bool ok, const QString& reason) {
        // Runs on the opening thread; an empty optional means success, otherwise it carries the
        // reason.
        opening.set_value(ok ? std::nullopt : std::optional(reason));
    });
    // Blocks the main thread until the callback has run.
    if (const std::optional<QString> failure = opening.get_future().get()) {
        std::fprintf(stderr, "%s%s\n", kSandboxNoDatabaseLine, qPrintable(*failure));
        return kSandboxExitNoDatabase;
    }
    // A program that handed over its socket knows the address.
    if (!listening) {
        std::printf("%s\n", qPrintable(server.BaseUrl()));
        // Flushed at once, because stdout written to a pipe would otherwise hold the line in its
        // buffer.
        std::fflush(stdout);
    }

    // A stop signal sent before this stays pending, because it is blocked, and is read from the
    // new descriptor.
    const int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    WaitForStop(signals, watched.value_or(-1));
    // Stops the server only after the wait ends, then exits normally.
    server.Stop();
    return 0;
}
