#include "widgets/application.h"

#include "core/handback.h"
#include "core/instanceguard.h"
#include "core/paths.h"
#include "core/plugins.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "core/startup.h"
#include "core/veluralng.h"
#include "widgets/accessiblenames.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace {

constexpr int kPoolThreadIdleMs = 5000;

QPointer<QWidget> g_mainWindow;
TStartStep g_sandboxStarter;

void ShowMainWindow(QWidget* window) {
    window->show();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

void ShowDuplicate(const QString& key) {
    // Worker threads only read the table, but never pop up a box from one.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app && QThread::currentThread() == app->thread())
        QMessageBox::information(nullptr, QGuiApplication::applicationDisplayName(), key);
}

void ShowLanguageRefused(const QString& path) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;
    QMessageBox::warning(
        nullptr, GetWinTitle(),
        LangString(QStringLiteral("Program"), QStringLiteral("LanguageRefused"),
                   QStringLiteral("The language file is not used: it is not a regular file or "
                                  "far larger than any language file.\r\n%1"))
            .arg(QDir::toNativeSeparators(path)));
}

// From any thread; the box waits for nobody, as the request that found the
// module missing has already failed.
void ShowPluginMissing(const QString& text) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [text] {
            auto* box = new QMessageBox(QMessageBox::Warning, GetWinTitle(), text, QMessageBox::Ok,
                                        MainWindow());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        },
        Qt::QueuedConnection);
}

} // namespace

QWidget* MainWindow() {
    return g_mainWindow;
}

void SetMainWindow(QWidget* window) {
    g_mainWindow = window;
}

void SetBuiltInSandboxStarter(TStartStep start) {
    g_sandboxStarter = std::move(start);
}

bool BuiltInSandboxOffered() {
    return static_cast<bool>(g_sandboxStarter);
}

bool StartBuiltInSandboxNow() {
    // Once: a run is switched onto the sandbox for good.
    const TStartStep start = std::exchange(g_sandboxStarter, {});
    return start && start();
}

int RunApplication(int argc, char* argv[], const TMainWindowFactory& createMainWindow,
                   const TStartStep& beforeSettings) {
    const QString firstArgument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    TInstanceGuard guard;
    const bool firstInstance = guard.TryAcquire();
    if (QString error; ParseLngSwitch(firstArgument, &error)) {
        if (error.isEmpty())
            return 0;
        // A run without windows: the shell that started it is told.
        const QString text =
            LangString(QStringLiteral("messages"), QStringLiteral("ErrSaveLanguage"),
                       QStringLiteral("The language could not be stored: %1"))
                .arg(error);
        std::fputs(qPrintable(text + u'\n'), stderr);
        return 1;
    }
    if (!firstInstance) {
        QCoreApplication app(argc, argv);
        guard.NotifyRunningInstance();
        return 0;
    }

    QApplication app(argc, argv);
    UseAccessibleComboNames();
    QApplication::setApplicationName(QStringLiteral("Velura SMS"));
    QApplication::setOrganizationName(QStringLiteral("Korvenna"));
    QApplication::setApplicationVersion(GetFileVersionText());
    // Desktop proxy settings apply to every request.
    UseDesktopProxy = true;
    // Idle pool threads go soon: a window left open keeps none waiting.
    QThreadPool::globalInstance()->setExpiryTimeout(kPoolThreadIdleMs);
    LongJobPool()->setExpiryTimeout(kPoolThreadIdleMs);
    AnswerPool()->setExpiryTimeout(kPoolThreadIdleMs);
    SetLangDuplicateReporter(ShowDuplicate);
    SetLangRefusedReporter(ShowLanguageRefused);
    SetPluginMissingReporter(ShowPluginMissing);
    // Later starts are answered from here on, also while a first-run dialog
    // is open before the main window exists: the dialog comes to the front.
    guard.Listen();
    QObject::connect(&guard, &TInstanceGuard::showRequested, &app, [] {
        if (QWidget* current = MainWindow())
            ShowMainWindow(current);
        if (QWidget* modal = QApplication::activeModalWidget())
            ShowMainWindow(modal);
    });
    HostOverride = ReadHostOverride(ExecutableDir());
    if (beforeSettings && !beforeSettings())
        return 1;
    const bool settingsRead = Settings().LoadSettings();

    const bool tray = firstArgument.compare(QStringLiteral("--tray"), Qt::CaseInsensitive) == 0;
    QPointer<QWidget> window = createMainWindow(Settings().iPro, tray);
    SetMainWindow(window);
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
