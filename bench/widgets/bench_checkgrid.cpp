// The check grid with N rows (default 1,000,000), offscreen: fill, sort by each
// kind of column, filter keystrokes, check all, scrolling, a removal in chunks
// and its compaction. Every step runs on the UI thread and ends with the grid
// painted, so its time is the stall the user would see; a sort also prints when
// its rows were sorted. Also the peak memory before and after the grid holds
// the rows.
#include "widgets/checkgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

long RssMb() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

double Step(TCheckGrid& grid, const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    grid.viewport()->repaint();
    grid.horizontalHeader()->viewport()->repaint();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

// A sort: the step on the UI thread, then the wait until the rows are sorted
// (a pool thread sorts many records), with the longest pause of the UI thread
// meanwhile. Returns the longest UI pause; prints the time to the sorted rows.
double Sort(TCheckGrid& grid, int column, Qt::SortOrder order) {
    QElapsedTimer total;
    total.start();
    double longest = Step(grid, [&] { grid.sortByColumn(column, order); });
    QElapsedTimer gap;
    gap.start();
    while (grid.gridModel()->isSorting()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
    }
    grid.viewport()->repaint();
    std::printf("  rows sorted after %.1f ms\n", total.nsecsElapsed() / 1e6);
    return longest;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;

    // Rows as a phone list or address book view holds them after a load.
    QStringList phones, names, counts, dates;
    QRandomGenerator random(12);
    const QStringList pool = {"Anna", "bob", "Cid", "dana", "Emil", "Fay", "Gus", ""};
    phones.reserve(count);
    names.reserve(count);
    counts.reserve(count);
    dates.reserve(count);
    for (int i = 0; i < count; ++i) {
        phones.append(QString::number(380500000000LL + random.bounded(100'000'000)));
        names.append(pool[random.bounded(int(pool.size()))] + QString::number(i % 1000));
        counts.append(QString::number(random.bounded(100'000)));
        dates.append(QStringLiteral("2016-%1-%2 %3:%4:00")
                         .arg(random.bounded(1, 13), 2, 10, QLatin1Char('0'))
                         .arg(random.bounded(1, 29), 2, 10, QLatin1Char('0'))
                         .arg(random.bounded(24), 2, 10, QLatin1Char('0'))
                         .arg(random.bounded(60), 2, 10, QLatin1Char('0')));
    }
    const long dataMb = RssMb();

    TCheckGrid grid;
    TCheckGridModel* model = grid.gridModel();
    model->setColumns({{"Phone", &phones, {}, TSortKind::Text, true},
                       {"Name", &names, {}, TSortKind::TextNoCase},
                       {"Phone count", &counts, {}, TSortKind::Number},
                       {"Created", &dates, {}, TSortKind::Date}});
    grid.resize(900, 700);
    grid.show();
    QCoreApplication::processEvents();

    double longest = 0;
    auto report = [&](const char* what, double ms) {
        longest = std::max(longest, ms);
        std::printf("%-36s %9.1f ms\n", what, ms);
    };
    std::printf("check grid, %d rows\n", count);
    report("fill (rows shown and painted)", Step(grid, [&] { model->setRecordCount(count); }));

    // Sorts: the longest pause of the UI thread, then when the rows were sorted.
    report("sort phone (text)", Sort(grid, 0, Qt::AscendingOrder));
    report("sort phone again, descending", Sort(grid, 0, Qt::DescendingOrder));
    report("sort name (text, no case)", Sort(grid, 1, Qt::AscendingOrder));
    report("sort phone count (number)", Sort(grid, 2, Qt::AscendingOrder));
    report("sort created (date)", Sort(grid, 3, Qt::AscendingOrder));

    double keystroke = 0;
    auto type = [&](const char* what, const QString& text, const QList<int>& columns) {
        const double ms = Step(grid, [&] { model->setFilter(text, columns); });
        keystroke = std::max(keystroke, ms);
        char label[64];
        std::snprintf(label, sizeof label, "filter %s (%d rows)", what, model->rowCount());
        report(label, ms);
    };
    type("\"3\"", "3", {0});
    type("\"38\"", "38", {0});
    type("\"389\"", "389", {0});
    type("\"3891\"", "3891", {0});
    type("back to \"389\"", "389", {0});
    type("cleared", {}, {0});
    type("name \"an\"", "an", {1});
    type("name cleared", {}, {1});

    // Typing in the grid itself jumps to the next row starting with the text.
    grid.setFocusedRecord(model->recordAt(0));
    report("type-ahead \"zz\" (no such row)", Step(grid, [&] { grid.keyboardSearch("zz"); }));

    report("check all (header)", Step(grid, [&] { model->setAllChecked(true); }));
    report("sum of checked counts", Step(grid, [&] { model->sum(2, true); }));
    report("uncheck all (header)", Step(grid, [&] { model->setAllChecked(false); }));

    QScrollBar* bar = grid.verticalScrollBar();
    double scroll = 0;
    const int steps = 400;
    for (int i = 0; i <= steps; ++i) {
        // Page by page at the top, then jumps over the whole range.
        const int value = i < 100 ? i * grid.viewport()->height() / 20
                                  : int(qint64(bar->maximum()) * (i - 100) / (steps - 100));
        scroll = std::max(scroll, Step(grid, [&] { bar->setValue(value); }));
    }
    report("scroll, longest of 400 steps", scroll);

    // A removal answered in chunks of 5,000 (a phone list's online removal):
    // every other record goes chunk by chunk, with the grid sorted and every
    // row checked; then the compaction, whose own work a worker does.
    model->setAllChecked(true);
    std::vector<int> gone;
    for (int record = 0; record < count; record += 2)
        gone.push_back(record);
    double chunk = 0, chunks = 0;
    for (size_t first = 0; first < gone.size(); first += 5000) {
        const std::vector<int> part(gone.begin() + qsizetype(first),
                                    gone.begin() + qsizetype(std::min(first + 5000, gone.size())));
        const double ms = Step(grid, [&] { model->recordsGone(part); });
        chunk = std::max(chunk, ms);
        chunks += ms;
    }
    report("remove every other row, longest chunk", chunk);
    std::printf("  all %zu chunks %.0f ms\n", (gone.size() + 4999) / 5000, chunks);
    TCheckGridModel::TCompaction compaction;
    report("compaction taken", Step(grid, [&] { compaction = model->compaction(); }));
    QElapsedTimer worker;
    worker.start();
    compaction.Run();
    for (QStringList* list : {&phones, &names, &counts, &dates}) {
        QStringList kept;
        kept.reserve(list->size() - qsizetype(gone.size()));
        for (qsizetype record = 0; record < list->size(); ++record)
            if (!compaction.gone[size_t(record)])
                kept.append(std::move((*list)[record]));
        *list = std::move(kept);
    }
    std::printf("  compaction on a worker %.0f ms\n", worker.nsecsElapsed() / 1e6);
    report("compaction applied", Step(grid, [&] { model->applyCompaction(compaction); }));

    std::printf("%-36s %9.1f ms\n", "longest filter keystroke", keystroke);
    std::printf("%-36s %9.1f ms\n", "longest stall of the UI thread", longest);
    std::printf("%-36s %9ld MB\n", "memory, data alone", dataMb);
    std::printf("%-36s %9ld MB\n", "memory, data and grid at the end", RssMb());
    std::printf("%-36s %9ld MB\n", "peak memory (sorting)", PeakRssMb());
    return 0;
}
