// The first instance here is this test itself, started through the real
// start-up sequence; the second is the program. The second start must bring
// the minimized window back and exit, and a second start with the language
// switch must only write the setting. A second start while a first-run
// dialog is open, before any main window exists, must bring that dialog back.
#include "core/settingsstore.h"
#include "core/startup.h"
#include "testhome.h"
#include "widgets/application.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

bool RunSecond(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(VELURA_APP_PATH), args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int Fail(const char* what) {
    std::fprintf(stderr, "FAIL: %s\n", what);
    return 1;
}

bool WaitShown(QWidget* window) {
    QElapsedTimer timer;
    timer.start();
    while (window->isMinimized() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !window->isMinimized() && window->isVisible();
}

// Runs a modal dialog as the settings dialog of a first run does.
int CheckDialogBeforeMainWindow() {
    QDialog dialog;
    int result = 1;
    dialog.setWindowState(Qt::WindowMinimized);
    QTimer::singleShot(0, &dialog, [&] {
        if (!RunSecond({}))
            result = Fail("second start during the dialog did not end cleanly");
        else if (!WaitShown(&dialog))
            result = Fail("second start did not bring the first-run dialog back");
        else
            result = 0;
        dialog.accept();
    });
    dialog.exec();
    return result;
}

int Check(QWidget* window) {
    {
        TSettingsStore store(SettingsFilePath(false));
        store.WriteString(kMainSection, "Language", "English");
    }
    if (!RunSecond({"-LNG:GERMAN"}))
        return Fail("second start with -LNG: did not end cleanly");
    if (TSettingsStore(SettingsFilePath(false)).ReadString(kMainSection, "Language", {}) !=
        QStringLiteral("GERMAN"))
        return Fail("-LNG:GERMAN was not stored");
    if (!window->isMinimized())
        return Fail("-LNG: start contacted the running instance");

    if (!RunSecond({}))
        return Fail("second start did not end cleanly");
    if (!WaitShown(window))
        return Fail("running instance did not show its window");
    std::printf("PASS: second start raised the running instance\n");
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    UseScratchHome();
    int result = 1;
    const int code = RunApplication(argc, argv, [&result](quint32, bool) {
        const int dialogResult = CheckDialogBeforeMainWindow();
        auto* window = new QWidget;
        window->showMinimized();
        QTimer::singleShot(0, window, [window, dialogResult, &result] {
            result = dialogResult != 0 ? dialogResult : Check(window);
            QCoreApplication::quit();
        });
        return window;
    });
    return code != 0 ? code : result;
}
