// The phone book window with a local book of N rows (default 1,000,000), offscreen
// against the sandbox: opening until the grid shows the book, one edit of a phone
// (the repeat check reads every row), check all, and choosing another book (the
// shown book is saved first). Each step ends with the grid painted; each
// prints its time, the longest time the event loop did not run (the longest
// the window stood still) and the longest UI work on one event.
#include "addressbooks/bookstore.h"
#include "addressbooks/phonebook/phonebookwindow.h"
#include "core/endpoints.h"
#include "core/veluralng.h"
#include "sandbox/sandboxserver.h"
#include "uiwork.h"
#include "widgets/checkgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// "<ms> ms, longest stall <ms> ms, UI work <ms> ms": start runs as an event,
// then the loop turns until busy() is false and finish (a paint) has run. A
// timer that fires whenever the loop runs measures the gaps between its turns;
// the UI work is the longest the UI thread spent on one event in its own CPU
// time, the stall without what other processes took.
QString Ms(const std::function<void()>& start, const std::function<bool()>& busy,
           const std::function<void()>& finish) {
    auto* app = static_cast<TUiWorkApplication*>(QCoreApplication::instance());
    QElapsedTimer timer;
    QElapsedTimer gap;
    double longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    app->TakeLongestMs();
    timer.start();
    gap.start();
    tick.start();
    bool started = false;
    QTimer::singleShot(0, [&] {
        start();
        started = true;
    });
    while (!started || busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    app->Run(finish);
    QCoreApplication::processEvents();
    longest = std::max(longest, gap.nsecsElapsed() / 1e6);
    return QStringLiteral("%1 ms, longest stall %2 ms, UI work %3 ms")
        .arg(timer.nsecsElapsed() / 1e6, 8, 'f', 1)
        .arg(longest, 7, 'f', 1)
        .arg(app->TakeLongestMs(), 4);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("APPDATA", home.path().toLocal8Bit());
    TUiWorkApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;
    QString lang = QStringLiteral("English");
    SelectLanguage(lang);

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
    const QString login = options.demoLogin;
    EnsureBookFolder(login);
    QStringList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(QStringLiteral("38067%1;Name %2;City;").arg(i, 7, 10, QChar(u'0')).arg(i));
    WriteBookLines(BookFilePath(login, QStringLiteral("Big")), rows);
    WriteBookLines(BookFilePath(login, QStringLiteral("Small")), {QStringLiteral("380671234567;")});
    rows.clear();

    TfPhoneBook window({}, QStringLiteral("Big"));
    window.m_strLogin = login;
    window.m_strPassword = options.demoPassword;
    auto* grid = window.findChild<TCheckGrid*>(QStringLiteral("vstPhoneBook"));
    std::printf("rows: %d\n", count);
    const auto paint = [grid] { grid->viewport()->repaint(); };
    const auto busy = [&window] { return window.IsBusy(); };
    std::printf("open:            %s\n",
                qPrintable(Ms([&] { window.show(); },
                              [&] { return window.IsBusy() || grid->model()->rowCount() < count; },
                              paint)));
    auto* model = grid->model();
    std::printf("edit:            %s\n", qPrintable(Ms(
                                             [&] {
                                                 model->setData(model->index(count / 2, 0),
                                                                QStringLiteral("380999999999"),
                                                                Qt::EditRole);
                                             },
                                             busy, paint)));
    std::printf("check all:       %s\n",
                qPrintable(Ms([&] { grid->gridModel()->setAllChecked(true); }, busy, paint)));
    auto* list = window.findChild<QComboBox*>(QStringLiteral("cbList"));
    std::printf("save and switch: %s\n", qPrintable(Ms(
                                             [&] {
                                                 const int small =
                                                     list->findText(QStringLiteral("Small"));
                                                 list->setCurrentIndex(small);
                                                 Q_EMIT list->activated(small);
                                             },
                                             busy, paint)));
    return 0;
}
