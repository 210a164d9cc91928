// Not a test: run by hand (Release build). The send view with pasted numbers,
// priced and sent against an in-process sandbox; prints the time of each step
// and the longest stall of the UI event loop during the whole flow. With a
// count, one run of that many numbers; without, a run of 1,000,000 and one of
// 2,000,000, each in a process of its own, and how each figure grew.
#include "core/accountstate.h"
#include "core/endpoints.h"
#include "core/veluralng.h"
#include "messaging/views/checkprice.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/sendsms.h"
#include "sandbox/sandboxserver.h"
#include "service/sendtypes.h"
#include "uiwork.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <utility>

namespace {

// Records the longest gap between ticks of a zero-interval timer.
struct TStallMeter {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QString during;
    QString step;
    std::map<QString, qint64> worstOf;
    QTimer timer;
    TStallMeter() {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worstOf[step] = std::max(worstOf[step], now - last);
            if (now - last > worst) {
                worst = now - last;
                during = step;
            }
            last = now;
        });
        clock.start();
        timer.start();
    }
};

// Runs the event loop until done() holds or timeoutMs pass; done is checked
// every millisecond. QTest's waits sleep between turns of the loop, which
// would pace every upload and answer and show up as stalls of their own.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void Pause(int ms) {
    WaitFor([] { return false; }, ms);
}

// Runs this program for each size, passes on what it prints, and prints how
// each step's time and the longest stall grew from the first size to the last.
int RunSizes(const QString& self, const QList<int>& sizes) {
    const QRegularExpression figure(QStringLiteral(R"(^(\S.*?)\s+(\d+) ms)"));
    const QRegularExpression uiWork(QStringLiteral(R"(UI CPU in one event (\d+) ms)"));
    std::map<QString, QList<double>> figures;
    QStringList order;
    for (const int size : sizes) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(self, {QString::number(size)});
        if (!run.waitForFinished(-1) || run.exitCode() != 0)
            return 10 + run.exitCode();
        for (const QString& line : QString::fromUtf8(run.readAllStandardOutput()).split(u'\n')) {
            std::printf("%s\n", qPrintable(line));
            const QRegularExpressionMatch match = figure.match(line.trimmed());
            if (!match.hasMatch())
                continue;
            QList<std::pair<QString, double>> found{
                {match.captured(1).trimmed(), match.captured(2).toDouble()}};
            const QRegularExpressionMatch work = uiWork.match(line);
            if (work.hasMatch())
                found.append({found.first().first + QStringLiteral(", UI CPU"),
                              work.captured(1).toDouble()});
            for (const auto& [name, value] : found) {
                if (!figures.count(name))
                    order << name;
                figures[name] << value;
            }
        }
    }
    std::printf("growth from %d to %d numbers (%.1fx the numbers):\n", sizes.first(), sizes.last(),
                double(sizes.last()) / sizes.first());
    for (const QString& name : order) {
        const QList<double>& values = figures[name];
        if (values.size() == sizes.size() && values.first() > 0)
            std::printf("  %-50s %6.0f -> %6.0f ms  %.2fx\n", qPrintable(name), values.first(),
                        values.last(), values.last() / values.first());
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // The user's own settings and books stay untouched.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA"})
        qputenv(name, home.path().toLocal8Bit());
    TUiWorkApplication app(argc, argv);
    if (argc < 2)
        return RunSizes(QCoreApplication::applicationFilePath(), {1000000, 2000000});
    const int count = std::atoi(argv[1]);

    TSandboxServer server;
    TSandboxOptions options;
    options.seed = true;
    options.log = [](const QString&) {};
    if (!server.Start(options))
        return 1;
    server.SetBalance(options.demoLogin, 1e9);
    SetServiceDomainForRun(server.Domain());
    QString lang = QStringLiteral("English");
    SelectLanguage(lang);
    Account().SetBalance(1e9);
    TSendTypeListOwner sendTypes;

    TfrmSendSMS view;
    view.m_strLogin = options.demoLogin;
    view.m_strPassword = options.demoPassword;
    view.resize(900, 600);
    view.show();
    view.Start();
    Pause(300);
    view.findChild<QComboBox*>("edtSmsFrom")->setEditText("Bench");
    view.findChild<TMemo*>("mmMessage")->setPlainText("Benchmark message");

    QString numbers;
    numbers.reserve(qsizetype(count) * 13);
    for (int i = 0; i < count; ++i)
        numbers += QStringLiteral("38050%1\n").arg(i, 7, 10, QLatin1Char('0'));
    QApplication::clipboard()->setText(numbers);
    numbers.clear();

    TStallMeter meter;
    QElapsedTimer step;
    std::map<QString, qint64> uiWorkOf;
    const auto report = [&](const char* what) {
        std::printf("%-28s %8lld ms\n", what, step.restart());
        uiWorkOf[what] = app.TakeLongestMs();
    };
    step.start();
    app.TakeLongestMs();
    meter.step = "paste";
    auto* manual = view.findChild<TMemo*>("mmManualInput");
    manual->setFocus();
    manual->paste();
    if (!WaitFor([&] { return view.findChild<QPushButton*>("btnSend")->isEnabled(); }, 600000))
        return 2;
    Pause(50);
    report("paste");

    meter.step = "send list and pricing";
    QTimer::singleShot(0, [&] { view.findChild<QPushButton*>("btnSend")->click(); });
    TfrmCheckPrice* dialog = nullptr;
    if (!WaitFor(
            [&] {
                dialog = view.findChild<TfrmCheckPrice*>();
                return dialog && !dialog->IsBusy();
            },
            600000))
        return 3;
    report("send list and pricing");

    meter.step = "sending";
    dialog->findChild<QPushButton*>("btnSend")->click();
    if (!WaitFor([&] { return view.findChild<QMessageBox*>("msgSent") != nullptr; }, 600000))
        return 4;
    report("sending");
    for (const auto& [name, ms] : meter.worstOf)
        std::printf("  longest stall in %-20s %6lld ms (UI CPU in one event %lld ms)\n",
                    qPrintable(name), ms, uiWorkOf[name]);
    std::printf("numbers: %d\nlongest event-loop stall %lld ms (during %s)\n", count, meter.worst,
                qPrintable(meter.during));
    return 0;
}
