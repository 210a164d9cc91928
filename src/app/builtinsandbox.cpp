#include "builtinsandbox.h"

#include "application.h"
#include "endpoints.h"
#include "paths.h"
#include "sandboxserver.h"
#include "settings.h"
#include "settingsstore.h"
#include "veluralng.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>

#include <functional>
#include <utility>

namespace {

void ShowFailure(const QString& error) {
    QMessageBox::critical(MainWindow(), GetWinTitle(),
                          QStringLiteral("The built-in sandbox could not start:\n%1").arg(error));
}

// Runs a step once the first window has painted, so it does not hold that up.
class TAfterFirstPaint : public QObject {
public:
    explicit TAfterFirstPaint(std::function<void()> step)
        : QObject(qApp), m_step(std::move(step)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            qApp->removeEventFilter(this);
            // Queued: the paint itself comes first.
            QMetaObject::invokeMethod(qApp, std::move(m_step), Qt::QueuedConnection);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_step;
};

} // namespace

bool StartBuiltInSandbox(TSandboxServer& server) {
    const QString folder = GetAppDataDir() + QStringLiteral("/sandbox");
    QDir().mkpath(folder);
    TSandboxOptions options;
    options.dbPath = folder + QStringLiteral("/sandbox.sqlite");
    options.seed = true;
    options.deliveryDemo = true;
    QString error;
    // Only the port is taken here; the database is opened and seeded on a thread
    // of the sandbox's own, and a request coming before that waits for it.
    if (!server.StartDeferred(options, &error)) {
        ShowFailure(error);
        return false;
    }
    // Stopped while the application still exists: a report of the opening
    // thread never reaches a dead application.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&server] { server.Stop(); });
    const auto open = [&server] {
        server.OpenInBackground([](bool ok, const QString& reason) {
            if (!ok) {
                QMetaObject::invokeMethod(
                    qApp,
                    [reason] {
                        ShowFailure(QStringLiteral("cannot open the database: %1").arg(reason));
                    },
                    Qt::QueuedConnection);
            }
        });
    };
    // Switched on from the settings dialog, the window is up already; with
    // "--tray" no window paints, and the first request opens it.
    if (MainWindow())
        open();
    else
        qApp->installEventFilter(new TAfterFirstPaint(open));

    SetServiceDomainForRun(server.Domain());
    const QString settingsFile = SettingsFilePath(false);
    SetSettingsFileForRun(QFileInfo(settingsFile).absolutePath() +
                          QStringLiteral("/Velura SMS (sandbox).ini"));

    TSettings& settings = Settings();
    settings.LoadSettings();
    if (settings.sName.isEmpty()) {
        settings.sName = options.demoLogin;
        settings.sPassword = options.demoPassword;
        settings.bNewUser = false;
        settings.SaveSettings(TSettings::TSaveKind::UserConfirmed);
    }
    return true;
}
