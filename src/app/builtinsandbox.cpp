#include "app/builtinsandbox.h"

#include "app/sandboxprocess.h"
#include "core/afterfirstpaint.h"
#include "core/endpoints.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "core/veluralng.h"
#include "sandbox/sandboxoptions.h"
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

void ShowFailure(const QString& error, bool stopped = false) {
    const QString text =
        stopped ? LangString(QStringLiteral("Program"), QStringLiteral("SandboxStopped"),
                             QStringLiteral("The built-in sandbox stopped:\r\n%1"))
                : LangString(QStringLiteral("Program"), QStringLiteral("SandboxFailed"),
                             QStringLiteral("The built-in sandbox could not start:\r\n%1"));
    QMessageBox::critical(MainWindow(), GetWinTitle(), text.arg(error));
}

// A loopback socket listening on a free port, for the service to take over
// once it is started; -1 with the reason when there is none.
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

// Hands the socket to the service's own process. Until the service is up,
// requests wait in the socket's queue; should it end, the socket goes with it
// and they fail at once. False when the user was told of a failure.
bool StartServer(int listener, const TSandboxProcess::TLaunch& launch) {
    // Lives until the application quits, which stops the child.
    auto* child = new TSandboxProcess(ShowFailure);
    QDir().mkpath(QFileInfo(launch.dbPath).absolutePath());
    QString error;
    if (!child->Start(listener, launch, &error)) {
        delete child;
        ShowFailure(error);
        return false;
    }
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [child] { delete child; });
    return true;
}

} // namespace

bool StartBuiltInSandbox() {
    static bool started = false;
    if (started)
        return true;
    // Only the port is taken before the window shows: the service's process
    // starts once the window has painted.
    quint16 port = 0;
    QString error;
    const int listener = ListenOnLoopback(&port, &error);
    if (listener < 0) {
        ShowFailure(error);
        return false;
    }
    const QString folder = GetAppDataDir() + QStringLiteral("/sandbox");
    TSandboxProcess::TLaunch launch;
    // Installed beside the program, as in the build tree.
    launch.program = ExecutableDir() + QStringLiteral("/velura-sandbox");
    launch.dbPath = folder + QStringLiteral("/sandbox.sqlite");
    launch.seed = true;
    launch.deliveryDemo = true;
    // One desktop client: no idle threads kept waiting for more.
    launch.keptWorkers = 0;
    // Switched on from the settings dialog, the window is up already.
    if (MainWindow() && !StartServer(listener, launch))
        return false;
    SetServiceDomainForRun(QStringLiteral("127.0.0.1:%1").arg(port));
    const QString settingsFile = SettingsFilePath(false);
    SetSettingsFileForRun(QFileInfo(settingsFile).absolutePath() +
                          QStringLiteral("/Velura SMS (sandbox).ini"));
    // The service's own demo account, while the file holds no login.
    const TSandboxOptions demo;
    Settings().SetAccountForRun(demo.demoLogin, demo.demoPassword);
    const auto keepAccount = [] {
        if (Settings().AccountFromRun())
            Settings().SaveSettings(TSettings::TSaveKind::UserConfirmed,
                                    TSettings::TSaveWait::InBackground);
    };
    if (!MainWindow()) {
        // At start-up the program's own load reads the file next; the service
        // starts and the account is written once the window has painted.
        RunAfterFirstPaint(qApp, [listener, launch, keepAccount] {
            StartServer(listener, launch);
            keepAccount();
        });
    } else {
        Settings().LoadSettings();
        keepAccount();
    }
    started = true;
    return true;
}
