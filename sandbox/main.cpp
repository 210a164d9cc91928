#include "sandbox/sandboxserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

int main(int argc, char* argv[]) {
    // Blocked before any thread starts, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velura-sandbox"));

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
    parser.addOptions(
        {port, db, seed, login, password, constant, version, country, deliveryDemo, large});
    parser.process(app);

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "velura-sandbox: bad port %s\n", qPrintable(parser.value(port)));
        return 2;
    }

    TSandboxOptions options;
    options.port = quint16(portNumber);
    options.seed = parser.isSet(seed);
    options.deliveryDemo = parser.isSet(deliveryDemo);
    options.largeCampaign = parser.value(large).toLongLong();
    options.demoLogin = parser.value(login);
    options.demoPassword = parser.value(password);
    options.membersConstant = parser.value(constant);
    options.updateVersion = parser.value(version);
    options.country = parser.value(country);
    options.dbPath = parser.value(db);
    if (options.dbPath.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(dir);
        options.dbPath = dir + QStringLiteral("/sandbox.sqlite");
    }

    TSandboxServer server;
    QString error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "velura-sandbox: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(server.BaseUrl()));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
    return 0;
}
