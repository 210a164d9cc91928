// The details of a campaign of N numbers (default 1,000,000) from a
// velura-sandbox process: from the double click to the numbers shown, then the
// export of those details to xlsx on the worker thread, then a phone search
// typed, widened and cleared, a sort and the header check box. Prints times,
// the client's peak memory, the longest pause of the UI thread in each phase
// and the longest the UI thread worked on one event (its own CPU time, which
// the machine's other load does not inflate).
#include "core/endpoints.h"
#include "core/settings.h"
#include "fileformats/phonelistio.h"
#include "service/actions/api3_getcampaigndeliverystatsgroup.h"
#include "service/decoders.h"
#include "service/session.h"
#include "statistics/statisticsrules.h"
#include "statistics/statisticsview.h"
#include "uiwork.h"
#include "widgets/checkgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The longest gap between ticks of a 10 ms timer: how long the UI thread was
// kept from its events.
struct TPauseMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    TPauseMeter() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void Restart() {
        clock.start();
        last = 0;
        longest = 0;
        timer.start();
    }
};

template <typename Signal> bool WaitFor(TfrmStatistics* view, Signal signal, int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    bool fired = false;
    QObject::connect(view, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    loop.exec();
    return fired;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TUiWorkApplication app(argc, argv);
    const QByteArray count = argc > 1 ? QByteArray(argv[1]) : QByteArray("1000000");

    QTemporaryDir dir;
    QProcess sandbox;
    QElapsedTimer seeding;
    seeding.start();
    sandbox.start(QStringLiteral(VELURA_SANDBOX_PATH),
                  {"--port", "0", "--seed", "--large-campaign", QString::fromLatin1(count), "--db",
                   dir.filePath("sandbox.sqlite")});
    if (!sandbox.waitForReadyRead(600'000)) {
        std::fprintf(stderr, "sandbox did not start\n");
        return 1;
    }
    const QString base = QString::fromUtf8(sandbox.readLine()).trimmed();
    std::printf("sandbox seeded with %s numbers in %.1f s\n", count.constData(),
                seeding.elapsed() / 1000.0);
    SetServiceDomainForRun(base.section(QStringLiteral("//"), 1));

    TfrmStatistics view;
    view.m_strLogin = QStringLiteral("demo@velura.example");
    view.m_strPassword = QStringLiteral("demo1234");
    view.resize(1000, 800);
    view.show();
    view.Start();
    if (!WaitFor(&view, &TfrmStatistics::listLoaded, 60'000))
        return 1;
    const int record = int(view.lstStatistics.Taskname.indexOf(QStringLiteral("City notice")));
    auto* grid = view.findChild<TCheckGrid*>(QStringLiteral("vstStatistics"));
    if (record < 0 || grid == nullptr)
        return 1;
    grid->setFocusedRecord(record);
    const long before = PeakRssMb();

    TPauseMeter pauses;
    QElapsedTimer timer;
    pauses.Restart();
    timer.start();
    app.TakeLongestMs();
    app.Run([&] { Q_EMIT grid->doubleClicked(grid->currentIndex()); });
    if (!WaitFor(&view, &TfrmStatistics::detailsLoaded, 600'000))
        return 1;
    QApplication::processEvents(); // the grid paints its first rows
    if (view.lstStatistics2.IsEmpty()) {
        std::fprintf(stderr, "no numbers: %s\n",
                     qPrintable(view.findChild<QLabel*>(QStringLiteral("lblFooter"))->text()));
        return 1;
    }
    std::printf("details: %lld numbers requested, decoded and shown in %.2f s; longest UI "
                "pause %lld ms (UI work %lld ms); peak memory %ld MB (%ld MB before)\n",
                static_cast<long long>(view.lstStatistics2.Count()), timer.elapsed() / 1000.0,
                pauses.longest, app.TakeLongestMs(), PeakRssMb(), before);

    const QString path = dir.filePath(QStringLiteral("details.xlsx"));
    pauses.Restart();
    timer.restart();
    app.Run([&] { view.SaveTo(TListKind::Spreadsheet, path); });
    if (!WaitFor(&view, &TfrmStatistics::exportFinished, 600'000))
        return 1;
    std::printf("xlsx export: %.2f s, %.1f MB file; longest UI pause %lld ms (UI work %lld ms); "
                "peak memory %ld MB\n",
                timer.elapsed() / 1000.0, QFileInfo(path).size() / 1e6, pauses.longest,
                app.TakeLongestMs(), PeakRssMb());

    // Work over the shown numbers as a user does it, each step with the
    // event loop run until its result shows.
    auto* numbers = view.findChild<TCheckGrid*>(QStringLiteral("vstStatistics2"));
    TCheckGridModel* model = numbers->gridModel();
    auto* search = view.findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    // Rows a search shows once it is done (a pool thread may test them).
    const auto matching = [&](const QString& text) {
        int found = 0;
        for (const QString& number : std::as_const(view.lstStatistics2.Phone))
            found += number.contains(text) ? 1 : 0;
        return found;
    };
    const auto step = [&](const char* what, const std::function<void()>& action, int rows = -1) {
        pauses.Restart();
        timer.restart();
        app.TakeLongestMs();
        app.Run(action);
        QApplication::processEvents();
        while (model->isSorting() || (rows >= 0 && model->rowCount() != rows))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        std::printf("%s: %.3f s, %d rows shown; longest UI pause %lld ms (UI work %lld ms)\n", what,
                    timer.elapsed() / 1000.0, model->rowCount(), pauses.longest,
                    app.TakeLongestMs());
    };
    const QString phone = view.lstStatistics2.Phone.at(view.lstStatistics2.Count() / 2);
    step(
        qPrintable(QStringLiteral("phone search typed key by key (%1)").arg(phone.left(9))),
        [&] {
            // A key every 30 ms, each handled as an event of its own.
            for (int keys = 1; keys <= 9; ++keys)
                QTimer::singleShot(30 * keys, search,
                                   [search, typed = phone.left(keys)] { search->setText(typed); });
        },
        matching(phone.left(9)));
    step(
        qPrintable(QStringLiteral("phone search widened (%1)").arg(phone.left(7))),
        [&] { search->setText(phone.left(7)); }, matching(phone.left(7)));
    step(
        "phone search cleared", [&] { search->clear(); }, int(view.lstStatistics2.Count()));
    step("sorted by delivery time", [&] { model->sort(2, Qt::DescendingOrder); });
    step("every row checked (header box)", [&] { model->setAllChecked(true); });
    step("every row unchecked", [&] { model->setAllChecked(false); });

    // The parts, after the figures above: the request alone (service and
    // transfer), then the decoding.
    timer.restart();
    QByteArray answer;
    TServiceSession(view.m_strLogin, view.m_strPassword)
        .Send(&view, GetCampaignDeliveryStatsGroupAction({view.lstStatistics.ID.at(record)}).form,
              [&](const TResult<QByteArray>& result) { answer = result.value; });
    while (answer.isEmpty())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double requested = timer.elapsed() / 1000.0;
    timer.restart();
    TLstStatistics2 decoded;
    (void)ParseDeliveryStats(answer, decoded);
    FillDeliverySpeeds(decoded);
    std::printf("parts: answer of %.1f MB in %.2f s, decoded in %.2f s\n", answer.size() / 1e6,
                requested, timer.elapsed() / 1000.0);
    answer.clear();
    decoded.Clear();

    sandbox.kill();
    sandbox.waitForFinished();
    return 0;
}
