// The sent message list with N entries (default 100,000): fill, save, load,
// the look-ups and updates a refresh makes for every entry; then the report
// window on it against the sandbox: opening, a whole refresh (ids the service
// does not know cost it the same look-up; a few it knows change the list,
// which is then written), and saving the table as text and as xlsx. For each
// step of the window: its time, the peak memory so far and the longest stall
// of the UI thread (the longest gap between ticks of a 10 ms timer there):
// what the user would feel; beside it the longest the UI thread worked on one
// event, which the machine's other load does not inflate.
#include "core/endpoints.h"
#include "core/veluralng.h"
#include "sandbox/sandboxserver.h"
#include "statistics/reportwindow.h"
#include "statistics/sentlist.h"
#include "uiwork.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

double Ms(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.nsecsElapsed() / 1e6;
}

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Runs a step of the window and the event loop until it is done; prints its
// time, the peak memory, the longest gap between ticks of a 10 ms timer and
// the longest the UI thread worked on one event (its own CPU time).
void Step(const char* what, const std::function<void()>& start, const std::function<bool()>& done) {
    auto* app = static_cast<TUiWorkApplication*>(qApp);
    app->TakeLongestMs();
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    ticker.start();
    app->Run(start);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 total = clock.elapsed();
    longest = std::max(longest, total - last);
    std::printf("%-44s %9.1f ms, longest UI stall %5lld ms (UI work %5lld ms), peak memory "
                "%5ld MB\n",
                what, double(total), longest, app->TakeLongestMs(), PeakRssMb());
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TUiWorkApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100'000;
    QString lang = QStringLiteral("English");
    SelectLanguage(lang);
    QTemporaryDir dir;
    const QString path = dir.filePath("ID.txt");

    TListSMSID list;
    std::printf("entries: %d\n", count);
    std::printf("fill:   %8.1f ms\n", Ms([&] {
                    for (int i = 0; i < count; ++i) {
                        const int item = list.List_Add(QString::number(1'000'000 + i));
                        list.List_SetPhone(item,
                                           QStringLiteral("38067%1").arg(i, 7, 10, QChar(u'0')));
                        list.List_SetStatus(item, QStringLiteral("SENT"));
                        list.List_SetSentDate(item, QStringLiteral("2016-05-01 10:00:00"));
                        list.List_SetPrice(item, QStringLiteral("0.021 USD"));
                        list.List_SetText(item, i % 10 ? QStringLiteral("Spring sale; -20%")
                                                       : QStringLiteral("Two\r\nlines"));
                    }
                }));
    std::printf("save:   %8.1f ms\n", Ms([&] { list.List_SaveTo(path); }));
    TListSMSID loaded;
    std::printf("load:   %8.1f ms\n", Ms([&] { loaded.List_LoadFrom(path); }));
    std::printf("refresh look-ups and updates of every entry: %8.1f ms\n", Ms([&] {
                    for (int i = count - 1; i >= 0; --i) {
                        const int item = loaded.List_GetIndexByID(QString::number(1'000'000 + i));
                        loaded.List_SetStatus(item, QStringLiteral("DELIVERED"));
                        loaded.List_SetDoneDate(item, QStringLiteral("2016-05-01 10:00:09"));
                        loaded.List_SetPrice(item, QStringLiteral("0.021 USD"));
                    }
                }));

    TSandboxServer server;
    TSandboxOptions options;
    options.seed = true;
    // Messages 1 to 12 of its demo campaigns: the first entries become them,
    // so the refresh's answers change the list and it is written.
    options.deliveryDemo = true;
    options.log = [](const QString&) {};
    QString error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "the sandbox did not start: %s\n", qPrintable(error));
        return 1;
    }
    SetServiceDomainForRun(server.Domain());
    for (int i = 0; i < std::min(count, 12); ++i)
        list.List_SetID(i, QString::number(i + 1));

    TwndReport* report = nullptr;
    Step(
        "report window opened with every entry:",
        [&] {
            report = new TwndReport(&list);
            report->strLogin = options.demoLogin;
            report->strPassword = options.demoPassword;
            report->saveList = [&list, &path] {
                return [&list, path] {
                    list.List_SaveTo(path);
                    return std::function<void()>();
                };
            };
            report->show();
        },
        [&] { return !report->IsBusy(); });
    Step(
        QStringLiteral("refresh (%1 requests), list written, table:")
            .arg((count + kTaskIdsPerRequest - 1) / kTaskIdsPerRequest)
            .toUtf8()
            .constData(),
        [&] { report->Update(); }, [&] { return !report->IsRefreshing(); });
    for (const char* name : {"report.txt", "report.xlsx"}) {
        bool saved = false;
        QObject::connect(report, &TwndReport::reportSaved, [&saved] { saved = true; });
        Step(
            QByteArray("table saved as ") + name + ":",
            [&] { report->SaveReportAs(dir.filePath(name), 1); }, [&] { return saved; });
        QObject::disconnect(report, &TwndReport::reportSaved, nullptr, nullptr);
        std::printf("  %.1f MB\n", QFileInfo(dir.filePath(name)).size() / 1e6);
    }
    delete report;
    return 0;
}
