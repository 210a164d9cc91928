#include "startup.h"

#include "instanceguard.h"
#include "paths.h"
#include "settings.h"
#include "settingsstore.h"
#include "textfile.h"
#include "veluralng.h"
#include "version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QWidget>

QString HostOverride;
QString AppVersion = QString::asprintf("%d.%.2d", VELURA_VERSION_MAJOR, VELURA_VERSION_MINOR);

namespace {

// Lets GetFileVersionText read the version of another copy of the program.
[[gnu::used]] const char kVersionMarker[] = "VELURA_FILE_VERSION=" VELURA_FILE_VERSION;

constexpr qint64 kMaxHostFileSize = 64 << 10;

QPointer<QWidget> g_mainWindow;
constexpr qint64 kMaxExecutableScan = 512 << 20;

void ShowMainWindow(QWidget* window) {
    window->show();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

} // namespace

QWidget* MainWindow() {
    return g_mainWindow;
}

void SetMainWindow(QWidget* window) {
    g_mainWindow = window;
}

bool ParseLngSwitch(const QString& firstArgument) {
    const QString upper = firstArgument.toUpper();
    const qsizetype at = upper.indexOf(QStringLiteral("-LNG:"));
    if (at < 0)
        return false;
    const auto store = OpenSettingsStore(IsPortableMode());
    store->WriteString(kMainSection, QStringLiteral("Language"), upper.mid(at + 5));
    store->Flush();
    return true;
}

QString ReadHostOverride(const QString& folder) {
    bool ok = false;
    const QStringList lines =
        ReadTextLines(QDir(folder).filePath(QStringLiteral("host.txt")), &ok, kMaxHostFileSize);
    return ok && !lines.isEmpty() ? lines.first() : QString();
}

QString GetFileVersionText(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).canonicalFilePath() == ExecutablePath())
        return QStringLiteral(VELURA_FILE_VERSION);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxExecutableScan)
        return {};
    const QByteArray bytes = file.readAll();
    const QByteArray marker("VELURA_FILE_VERSION=");
    // The search text itself is in every copy too, followed by nothing.
    for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1)) {
        const qsizetype start = at + marker.size();
        const qsizetype end = bytes.indexOf('\0', start);
        const QByteArray version = bytes.mid(start, end < 0 ? -1 : end - start);
        if (!version.isEmpty() && version.size() < 32)
            return QString::fromLatin1(version);
    }
    return {};
}

QString GetShortVersion(const QString& version) {
    const QStringList parts = (version.isEmpty() ? GetFileVersionText() : version).split(u'.');
    const QString major = parts.value(0);
    const QString minor = parts.value(1);
    return major.size() + minor.size() > 2 ? major + minor : major + u'0' + minor;
}

int RunApplication(int argc, char* argv[], const TMainWindowFactory& createMainWindow,
                   const TStartStep& beforeSettings) {
    const QString firstArgument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    TInstanceGuard guard;
    const bool firstInstance = guard.TryAcquire();
    if (ParseLngSwitch(firstArgument))
        return 0;
    if (!firstInstance) {
        QCoreApplication app(argc, argv);
        guard.NotifyRunningInstance();
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velura SMS"));
    QApplication::setOrganizationName(QStringLiteral("Korvenna"));
    QApplication::setApplicationVersion(GetFileVersionText());
    // Desktop proxy settings apply to every request.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    HostOverride = ReadHostOverride(ExecutableDir());
    if (beforeSettings && !beforeSettings())
        return 1;
    const bool settingsRead = Settings().LoadSettings();

    const bool tray = firstArgument.compare(QStringLiteral("--tray"), Qt::CaseInsensitive) == 0;
    QPointer<QWidget> window = createMainWindow(Settings().iPro, tray);
    SetMainWindow(window);
    guard.Listen();
    QObject::connect(&guard, &TInstanceGuard::showRequested, &app, [] {
        if (QWidget* current = MainWindow())
            ShowMainWindow(current);
    });
    if (!settingsRead) {
        auto* box = new QMessageBox(
            QMessageBox::Warning, GetWinTitle(),
            LangString(QStringLiteral("messages"), QStringLiteral("SettingsDamaged"),
                       QStringLiteral("The settings file could not be read:\r\n%1\r\n\r\n"
                                      "The program runs with default settings. The file is "
                                      "kept until you save the settings."))
                .arg(QDir::toNativeSeparators(SettingsFilePath(IsPortableMode()))),
            QMessageBox::Ok, window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    const int code = QApplication::exec();
    // A window handed over to stays hidden until here; both go now.
    if (MainWindow() != window)
        delete MainWindow();
    delete window;
    return code;
}
