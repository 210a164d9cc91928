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

namespace {

void ShowFailure(const QString& error) {
    QMessageBox::critical(MainWindow(), GetWinTitle(),
                          LangString(QStringLiteral("Program"), QStringLiteral("SandboxFailed"),
                                     QStringLiteral("The built-in sandbox could not start:\r\n%1"))
                              .arg(error));
}

} // namespace

bool StartBuiltInSandbox() {
    static IBuiltInSandbox* running = nullptr;
    if (running)
        return true;
    QString missing;
    const auto* module = LoadPluginTable<TBuiltInSandboxPlugin>(&missing);
    if (module == nullptr) {
        ShowFailure(PluginMissingText(LangString(QStringLiteral("Program"),
                                                 QStringLiteral("SandboxSupport"),
                                                 QStringLiteral("The built-in sandbox")),
                                      missing));
        return false;
    }
    // Lives to the end of the process, stopped when the application quits.
    IBuiltInSandbox& server = *module->create();
    const QString folder = GetAppDataDir() + QStringLiteral("/sandbox");
    QDir().mkpath(folder);
    TSandboxOptions options;
    options.dbPath = folder + QStringLiteral("/sandbox.sqlite");
    options.seed = true;
    options.deliveryDemo = true;
    QString error;
    // Only the port is taken here; the database is opened and seeded on a thread
    // of the sandbox's own once the window is up, and requests wait for it.
    if (!server.StartDeferred(options, &error)) {
        ShowFailure(error);
        delete &server;
        return false;
    }
    running = &server;
    // Stopped while the application still exists: a report of the opening
    // thread never reaches a dead application.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&server] { server.Stop(); });
    const auto open = [&server] {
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
    };
    // Switched on from the settings dialog, the window is up already.
    if (MainWindow())
        open();
    else
        RunAfterFirstPaint(qApp, open);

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
        // Read back by the start-up's own load; written while the window comes up.
        settings.SaveSettings(TSettings::TSaveKind::UserConfirmed,
                              TSettings::TSaveWait::InBackground);
    }
    return true;
}
