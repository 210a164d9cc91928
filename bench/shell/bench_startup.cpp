// Cold start to a shown window, in fresh processes:
//   bench_shell_startup [runs]     parent: times both kinds of child
//   bench_shell_startup --bare     child: QApplication and a plain QWidget
//   bench_shell_startup --pro D    child: the program's start-up with the Pro
//                                  window against the service at domain D
// A child reports "shown" when its window paints for the first time and then
// ends; the parent times the span from starting the child to that report.
// The Pro window starts fetching its keys on the way (nothing is cached).
#include "application.h"
#include "endpoints.h"
#include "mainwindowfactory.h"
#include "settings.h"
#include "startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Reports the first paint of a window and ends the child.
class TFirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

// withText: the window shows one line of text, so fonts are loaded as in any
// real window.
int RunBare(int argc, char* argv[], bool withText) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(878, 645);
    if (withText)
        (new QLabel(QStringLiteral("Velura SMS"), &window))->move(10, 10);
    TFirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.show();
    return QApplication::exec();
}

int RunPro(int argc, char* argv[], const QString& domain) {
    return RunApplication(
        argc, argv,
        [](quint32 iPro, bool tray) {
            static TFirstPaint firstPaint;
            QWidget* window = CreateMainWindow(iPro, tray);
            window->installEventFilter(&firstPaint);
            return window;
        },
        [domain] {
            SetServiceDomainForRun(domain);
            return true;
        });
}

double TimeChild(const QStringList& args) {
    QElapsedTimer timer;
    timer.start();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForReadyRead(60000))
        std::fprintf(stderr, "child %s failed\n", qPrintable(args.join(u' ')));
    const double shown = double(timer.nsecsElapsed()) / 1e6;
    child.waitForFinished(60000);
    return shown;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return RunBare(argc, argv, false);
    if (argc > 1 && std::strcmp(argv[1], "--bare-text") == 0)
        return RunBare(argc, argv, true);
    if (argc > 2 && std::strcmp(argv[1], "--pro") == 0)
        return RunPro(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, home.path().toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QProcess sandbox;
    sandbox.start(QStringLiteral(VELURA_SANDBOX_PATH),
                  {"--port", "0", "--db", home.filePath("sandbox.sqlite"), "--seed"});
    if (!sandbox.waitForReadyRead(20000))
        return 1;
    const QString domain =
        QString::fromLatin1(sandbox.readLine().trimmed()).remove(QStringLiteral("http://"));

    TSettings& settings = Settings();
    settings.sName = QStringLiteral("demo@velura.example");
    settings.sPassword = QStringLiteral("demo1234");
    settings.bNewUser = false;
    settings.bCheckNewVersion = false;
    settings.SaveSettings(TSettings::TSaveKind::UserConfirmed);

    std::vector<double> bare;
    std::vector<double> text;
    std::vector<double> pro;
    // Warm the file cache for all three.
    TimeChild({"--bare"});
    TimeChild({"--bare-text"});
    TimeChild({"--pro", domain});
    for (int i = 0; i < runs; ++i) {
        bare.push_back(TimeChild({"--bare"}));
        text.push_back(TimeChild({"--bare-text"}));
        pro.push_back(TimeChild({"--pro", domain}));
    }
    const double b = Median(bare);
    const double t = Median(text);
    const double p = Median(pro);
    std::printf("runs %d, median cold start to the first paint:\n"
                "  empty QWidget          %6.1f ms\n"
                "  QWidget with a label   %6.1f ms\n"
                "  Pro window             %6.1f ms  (%.2fx the empty, %.2fx the labelled "
                "window; target <= 1.5)\n",
                runs, b, t, p, p / b, p / t);
    sandbox.kill();
    sandbox.waitForFinished();
    return 0;
}
