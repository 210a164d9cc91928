#include "builtinsandbox.h"

#include "endpoints.h"
#include "paths.h"
#include "sandboxserver.h"
#include "settings.h"
#include "settingsstore.h"
#include "veluralng.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

bool StartBuiltInSandbox(TSandboxServer& server) {
    const QString folder = GetAppDataDir() + QStringLiteral("/sandbox");
    QDir().mkpath(folder);
    TSandboxOptions options;
    options.dbPath = folder + QStringLiteral("/sandbox.sqlite");
    options.seed = true;
    options.deliveryDemo = true;
    QString error;
    if (!server.Start(options, &error)) {
        QMessageBox::critical(
            nullptr, GetWinTitle(),
            QStringLiteral("The built-in sandbox could not start:\n%1").arg(error));
        return false;
    }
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
