#include "app/builtinsandbox.h"

#include "app/sandboxmodule.h"
#include "core/afterfirstpaint.h"
#include "core/endpoints.h"
#include "core/paths.h"
#include "core/plugins.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "core/veluralng.h"
#include "widgets/application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void ShowFailure(const QString& error) {
    QMessageBox::critical(MainWindow(), GetWinTitle(),
                          LangString(QStringLiteral("Program"), QStringLiteral("SandboxFailed"),
                                     QStringLiteral("The built-in sandbox could not start:\r\n%1"))
                              .arg(error));
}

// A loopback socket listening on a free port, for the server to take over
// once it is loaded; -1 with the reason when there is none.
int ListenOnLoopback(quint16* port, QString* error) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, SOMAXCONN) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        *error = QStringLiteral("cannot listen on 127.0.0.1: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

// Loads the server and hands it the socket; the database is opened on a
// thread of the server's own. Until then requests wait in the socket's queue;
// on a failure the socket closes and they fail at once. False when the user
// was told of a failure.
bool StartServer(int listener, const TSandboxOptions& options) {
    QString missing;
    const auto* module = LoadPluginTable<TBuiltInSandboxPlugin>(&missing);
    if (module == nullptr) {
        ::close(listener);
        ShowFailure(PluginMissingText(LangString(QStringLiteral("Program"),
                                                 QStringLiteral("SandboxSupport"),
                                                 QStringLiteral("The built-in sandbox")),
                                      missing));
        return false;
    }
    // Lives to the end of the process, stopped when the application quits.
    IBuiltInSandbox& server = *module->create();
    TSandboxOptions adopting = options;
    adopting.listenSocket = listener;
    QString error;
    if (!server.StartDeferred(adopting, &error)) {
        delete &server;
        ShowFailure(error);
        return false;
    }
    // Stopped while the application still exists: a report of the opening
    // thread never reaches a dead application.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&server] { server.Stop(); });
    server.OpenInBackground([](bool ok, const QString& reason) {
        if (!ok) {
            QMetaObject::invokeMethod(
                qApp,
                [reason] {
                    ShowFailure(LangString(QStringLiteral("Program"),
                                           QStringLiteral("SandboxNoDatabase"),
                                           QStringLiteral("Cannot open the database: %1"))
                                    .arg(reason));
                },
                Qt::QueuedConnection);
        }
    });
    return true;
}

} // namespace

bool StartBuiltInSandbox() {
    static bool started = false;
    if (started)
        return true;
    // Only the port is taken before the window shows: the server's module
    // (SQLite, the HTTP server, crypto) loads once the window has painted.
    quint16 port = 0;
    QString error;
    const int listener = ListenOnLoopback(&port, &error);
    if (listener < 0) {
        ShowFailure(error);
        return false;
    }
    const QString folder = GetAppDataDir() + QStringLiteral("/sandbox");
    QDir().mkpath(folder);
    TSandboxOptions options;
    options.dbPath = folder + QStringLiteral("/sandbox.sqlite");
    options.seed = true;
    options.deliveryDemo = true;
    // One desktop client: no idle threads kept waiting for more.
    options.keptWorkers = 0;
    // Switched on from the settings dialog, the window is up already.
    if (!MainWindow())
        RunAfterFirstPaint(qApp, [listener, options] { StartServer(listener, options); });
    else if (!StartServer(listener, options))
        return false;
    started = true;

    SetServiceDomainForRun(QStringLiteral("127.0.0.1:%1").arg(port));
    const QString settingsFile = SettingsFilePath(false);
    SetSettingsFileForRun(QFileInfo(settingsFile).absolutePath() +
                          QStringLiteral("/Velura SMS (sandbox).ini"));

    TSettings& settings = Settings();
    settings.LoadSettings();
    if (settings.sName.isEmpty()) {
        settings.sName = options.demoLogin;
        settings.sPassword = options.demoPassword;
        settings.bNewUser = false;
        // Read back by the start-up's own load; written while the window comes up.
        settings.SaveSettings(TSettings::TSaveKind::UserConfirmed,
                              TSettings::TSaveWait::InBackground);
    }
    return true;
}
