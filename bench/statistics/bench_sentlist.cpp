// The sent message list with N entries (default 100,000): fill, save, load,
// the look-ups and updates a refresh makes for every entry, the report's table,
// and a whole refresh against the sandbox (ids the service does not know cost
// it the same look-up), with the longest gap between two turns of the event
// loop while it runs: the stall the user would feel.
#include "endpoints.h"
#include "reportwindow.h"
#include "sandboxserver.h"
#include "sentlist.h"
#include "veluralng.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

double Ms(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    options.log = [](const QString&) {};
    QString error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "the sandbox did not start: %s\n", qPrintable(error));
        return 1;
    }
    SetServiceDomainForRun(server.Domain());

    TwndReport* report = nullptr;
    std::printf("report window opened with every entry: %8.1f ms\n", Ms([&] {
                    report = new TwndReport(&list);
                    report->strLogin = options.demoLogin;
                    report->strPassword = options.demoPassword;
                    report->saveList = [&list, &path] { list.List_SaveTo(path); };
                    report->show();
                    QCoreApplication::processEvents();
                }));
    qint64 longestGap = 0;
    QElapsedTimer gap;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, gap.restart()); });
    const double refresh = Ms([&] {
        gap.start();
        ticker.start(0);
        report->Update();
        while (report->IsRefreshing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ticker.stop();
    });
    std::printf("refresh of %d entries (%d requests), table and save: %8.1f ms, longest UI stall "
                "%lld ms\n",
                count, (count + kTaskIdsPerRequest - 1) / kTaskIdsPerRequest, refresh, longestGap);
    delete report;
    return 0;
}
