// Cold start to a shown window, in fresh processes:
//   bench_shell_startup [runs] [idle runs] [--runtime-on-disk]
//                                            parent: times every kind of child
//   bench_shell_startup --pro D              child: the program's start-up with the
//                                            Pro window against the service at domain D
//   bench_shell_startup --sandbox            child: the program's start with
//                                            "--sandbox" (the sandbox's service a
//                                            process of its own)
// The anchors are bench_plain_window (a plain QWidget, with "--text" a label on
// it), a binary that links Qt Widgets alone, as any small Qt program would.
// A child reports "shown" and the shared libraries it has mapped when its
// window paints for the first time and then ends; the parent times the span from starting the child
// to that report. With
// "--idle MS" after its mode, a child stays MS ms longer and reports its
// resident size and thread count then, and those of the processes it started:
// the "--sandbox" child's service is shown on a line of its own, and with the
// program's in the sum. Each "--sandbox" child starts on a
// fresh home, so the sandbox creates and seeds its database. The Pro window
// starts fetching its keys on the way (nothing is cached). The runtime folder
// (single-instance lock and socket) is in memory, as a desktop session's is,
// unless "--runtime-on-disk" is given.
#include "firstpaint.h"

#include "app/builtinsandbox.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/startup.h"
#include "shell/mainwindowfactory.h"
#include "widgets/application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Idle figures are read this long after the first paint: the start-up
// requests are answered, their connections closed and spare threads gone.
constexpr int kIdleMs = 10000;

int RunProgram(int argc, char* argv[], const TStartStep& start) {
    static TFirstPaint firstPaint(IdleMs(argc, argv));
    return RunApplication(
        argc, argv,
        [](quint32 iPro, bool tray) {
            QWidget* window = CreateMainWindow(iPro, tray);
            window->installEventFilter(&firstPaint);
            return window;
        },
        start);
}

struct TChild {
    double shownMs = 0;
    int libraries = 0;
    double rssMb = 0;
    int threads = 0;
    // Of the processes it started.
    double childRssMb = 0;
    int childThreads = 0;
};

// A fresh runtime folder: in memory where the system has a shared-memory
// file system, else beside the homes.
std::unique_ptr<QTemporaryDir> RuntimeFolder(bool onDisk) {
    if (!onDisk && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        return std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/velura-runtime-XXXXXX"));
    return std::make_unique<QTemporaryDir>();
}

// home: the child's own home and runtime folders instead of the shared ones.
TChild RunChild(const QString& program, QStringList args, int idleMs, const QString& home = {},
                const QString& runtime = {}) {
    if (idleMs > 0)
        args << QStringLiteral("--idle") << QString::number(idleMs);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!home.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            environment.insert(QLatin1String(name), home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        child.setProcessEnvironment(environment);
    }
    TChild result;
    QElapsedTimer timer;
    timer.start();
    child.start(program, args);
    if (!child.waitForReadyRead(60000))
        std::fprintf(stderr, "child %s failed\n", qPrintable(args.join(u' ')));
    result.shownMs = double(timer.nsecsElapsed()) / 1e6;
    child.waitForFinished(60000 + idleMs);
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2 && words[0] == "shown")
            result.libraries = words[1].toInt();
        if (words.size() == 3 && words[0] == "idle") {
            result.rssMb = words[1].toDouble() / 1024;
            result.threads = words[2].toInt();
        }
        if (words.size() == 3 && words[0] == "child") {
            result.childRssMb += words[1].toDouble() / 1024;
            result.childThreads += words[2].toInt();
        }
    }
    return result;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One kind of child, measured again and again.
struct TKind {
    TKind(const char* kindName, QString childProgram, QStringList childArgs, bool fresh = false)
        : name(kindName), program(std::move(childProgram)), args(std::move(childArgs)),
          freshHome(fresh) {}

    const char* name;
    QString program;
    QStringList args;
    bool freshHome;
    std::vector<double> shown;
    std::vector<double> libraries;
    std::vector<double> rss;
    std::vector<double> threads;
    std::vector<double> childRss;
    std::vector<double> childThreads;
    std::vector<double> bothRss;

    TChild Run(int idleMs, bool runtimeOnDisk) {
        // Home and runtime folders of its own for each run, removed after it.
        if (!freshHome)
            return RunChild(program, args, idleMs);
        const QTemporaryDir home;
        const auto runtime = RuntimeFolder(runtimeOnDisk);
        return RunChild(program, args, idleMs, home.path(), runtime->path());
    }
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 2 && std::strcmp(argv[1], "--pro") == 0) {
        const QString domain = QString::fromLocal8Bit(argv[2]);
        return RunProgram(argc, argv, [domain] {
            SetServiceDomainForRun(domain);
            return true;
        });
    }
    if (argc > 1 && std::strcmp(argv[1], "--sandbox") == 0) {
        return RunProgram(argc, argv, [] { return StartBuiltInSandbox(); });
    }

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int idleRuns = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
    const bool runtimeOnDisk = argc > 3 && std::strcmp(argv[3], "--runtime-on-disk") == 0;
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, home.path().toLocal8Bit());
    const auto runtime = RuntimeFolder(runtimeOnDisk);
    qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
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

    // The anchors are a binary of their own that links Qt Widgets alone: run as
    // this program, they would load every library of ours too.
    const QString plain = QStringLiteral(VELURA_PLAIN_WINDOW_PATH);
    const QString self = QCoreApplication::applicationFilePath();
    TKind bare{"empty QWidget", plain, {}};
    TKind text{"QWidget with a label", plain, {"--text"}};
    TKind pro{"Pro window", self, {"--pro", domain}};
    TKind builtIn{"--sandbox, fresh home", self, {"--sandbox"}, true};
    TKind* kinds[] = {&bare, &text, &pro, &builtIn};
    // Warm the file cache for all of them.
    for (TKind* kind : kinds)
        kind->Run(0, runtimeOnDisk);
    // Interleaved, so a busy stretch of the machine falls on every kind alike.
    for (int i = 0; i < runs; ++i) {
        for (TKind* kind : kinds) {
            const TChild child = kind->Run(0, runtimeOnDisk);
            kind->shown.push_back(child.shownMs);
            kind->libraries.push_back(child.libraries);
        }
    }
    for (int i = 0; i < idleRuns; ++i) {
        for (TKind* kind : {&text, &pro, &builtIn}) {
            const TChild child = kind->Run(kIdleMs, runtimeOnDisk);
            kind->rss.push_back(child.rssMb);
            kind->threads.push_back(child.threads);
            kind->childRss.push_back(child.childRssMb);
            kind->childThreads.push_back(child.childThreads);
            kind->bothRss.push_back(child.rssMb + child.childRssMb);
        }
    }

    const double t = Median(text.shown);
    std::printf("runs %d, runtime folder %s, median cold start to the first paint (target <= "
                "1.3x the labelled plain Qt window):\n",
                runs, qPrintable(QFileInfo(runtime->path()).absolutePath()));
    for (TKind* kind : kinds) {
        const double shown = Median(kind->shown);
        std::printf("  %-24s %6.1f ms  (%.2fx the empty, %.2fx the labelled window), %.0f "
                    "libraries mapped\n",
                    kind->name, shown, shown / Median(bare.shown), shown / t,
                    Median(kind->libraries));
    }
    if (idleRuns > 0) {
        const double r = Median(text.rss);
        std::printf("runs %d, median %d s after the first paint (target: RSS <= 1.4x the "
                    "labelled window):\n",
                    idleRuns, kIdleMs / 1000);
        for (TKind* kind : {&text, &pro, &builtIn}) {
            const double rss = Median(kind->rss);
            std::printf("  %-24s %6.1f MB RSS (%.2fx), %3.0f threads\n", kind->name, rss, rss / r,
                        Median(kind->threads));
            const double childRss = Median(kind->childRss);
            if (childRss > 0) {
                std::printf("    and the process it started %6.1f MB RSS, %3.0f threads; both "
                            "%.1f MB (%.2fx)\n",
                            childRss, Median(kind->childThreads), Median(kind->bothRss),
                            Median(kind->bothRss) / r);
            }
        }
    }
    sandbox.kill();
    sandbox.waitForFinished();
    return 0;
}
