// Not a test: run by hand (Release build), offscreen. The phone list view and
// the exceptions view with N phones (default 1,000,000, then 2,000,000; the
// sizes may be given) against a
// velura-sandbox process: for an online book, a local book and the account's
// exceptions, each step a user takes at that size (open, filter keystroke by
// keystroke, add N phones, save an edit, remove the checked rows). Each step
// prints its time, its peak memory, the longest time the UI thread did not
// turn its event loop (the longest the window stood still) and, beside it,
// the longest the UI thread worked on one event in its own CPU time (the
// stall without the time other processes took), and the CPU time the
// sandbox process spent meanwhile, the server's share of the step; below it,
// what the longest stall was made of: the UI thread's time on a CPU, waiting
// for one, and blocked (page faults and sleeps counted). The books
// and the exceptions are seeded by a child run of this program, so the
// seeding is not counted to the client. The exceptions take
// one request per phone: their add and removal run a few hundred requests,
// then Cancel. Past the first size, each step's growth from the first.
// With --exceptions (before the sizes): the exceptions view's steps alone.
// With --rewrite ROWS NATIONAL (defaults 1,000,000 and 10,000): a local book of
// ROWS phones, NATIONAL of them written the national way, rewritten in
// international form with one click; no sandbox.
// With --book online or --book local (before the sizes): that book's steps
// alone, no exceptions.
#include "addressbooks/bookstore.h"
#include "addressbooks/views/exceptionsview.h"
#include "addressbooks/views/phonelistview.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "fileformats/phonelistio.h"
#include "processcpu.h"
#include "sandbox/sandboxserver.h"
#include "uiwork.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Steps that run requests one per phone stop after this many.
constexpr int kChainSteps = 300;

// Peak memory since the last reset, from /proc/self/status; the reset through
// clear_refs gives each step its own peak (the process's peak where it fails).
void ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

long PeakMb() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The sandbox process, whose CPU time each step reads.
qint64 g_sandboxPid = 0;

// The UI thread's own accounting: time on a CPU and waiting for one (the
// kernel's schedstat), page faults and sleeps. A stall's wall time less the
// first two is time the thread was blocked (a lock, the address space's lock
// while another thread maps or frees memory, a wait on a worker).
struct TThreadTimes {
    double cpuMs = 0;
    double queuedMs = 0;
    long faults = 0;
    long sleeps = 0;

    static TThreadTimes Now() {
        TThreadTimes now;
        static QFile schedstat(QStringLiteral("/proc/thread-self/schedstat"));
        if (schedstat.isOpen() || schedstat.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            schedstat.seek(0);
            const QList<QByteArray> fields = schedstat.read(128).trimmed().split(' ');
            now.cpuMs = fields.value(0).toDouble() / 1e6;
            now.queuedMs = fields.value(1).toDouble() / 1e6;
        }
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        now.faults = usage.ru_minflt + usage.ru_majflt;
        now.sleeps = usage.ru_nvcsw;
        return now;
    }
    TThreadTimes operator-(const TThreadTimes& other) const {
        return {cpuMs - other.cpuMs, queuedMs - other.queuedMs, faults - other.faults,
                sleeps - other.sleeps};
    }
};

struct TFigure {
    double ms = 0;
    double sandboxMs = 0;
    double stallMs = 0;
    TThreadTimes stall; // what the longest stall was made of
    qint64 uiWorkMs = 0;
    long peakMb = 0;
};

// Starts a step and turns the event loop until done() holds. A 1 ms timer
// measures the gaps between the loop's turns: any longer gap is time the UI
// thread could not paint.
TFigure Step(const std::function<void()>& start, const std::function<bool()>& done) {
    ResetPeak();
    auto* app = static_cast<TUiWorkApplication*>(QCoreApplication::instance());
    app->TakeLongestMs();
    TFigure figure;
    QEventLoop loop;
    QElapsedTimer total;
    QElapsedTimer gap;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    TThreadTimes last = TThreadTimes::Now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double ms = gap.nsecsElapsed() / 1e6;
        const TThreadTimes now = TThreadTimes::Now();
        if (ms > figure.stallMs) {
            figure.stallMs = ms;
            figure.stall = now - last;
        }
        last = now;
        gap.restart();
        if (done())
            loop.quit();
    });
    const double sandboxBefore = ProcessCpuMs(g_sandboxPid);
    total.start();
    last = TThreadTimes::Now();
    gap.start();
    tick.start();
    QTimer::singleShot(0, &loop, start);
    loop.exec();
    figure.ms = total.nsecsElapsed() / 1e6;
    figure.sandboxMs = ProcessCpuMs(g_sandboxPid) - sandboxBefore;
    figure.uiWorkMs = app->TakeLongestMs();
    figure.peakMb = PeakMb();
    return figure;
}

// Every step's figure at each size, in order, for the growth.
QList<QPair<QString, TFigure>> g_figures;

// The note is read once the step is done.
void Print(const char* view, const char* step, const TFigure& figure,
           const std::function<QString()>& note = {}) {
    g_figures.append(
        {QStringLiteral("%1 %2").arg(QLatin1StringView(view), QLatin1StringView(step)), figure});
    std::printf("%-11s %-34s %9.0f ms %7.1f ms stall %5lld ms UI work %6ld MB peak %8.0f ms "
                "sandbox CPU  %s\n",
                view, step, figure.ms, figure.stallMs, static_cast<long long>(figure.uiWorkMs),
                figure.peakMb, figure.sandboxMs, qPrintable(note ? note() : QString()));
    const TThreadTimes& stall = figure.stall;
    std::printf("%-46s the stall: %.1f ms on a CPU, %.1f ms waiting for one, %.1f ms blocked "
                "(%ld sleeps, %ld page faults)\n",
                "", stall.cpuMs, stall.queuedMs,
                std::max(0.0, figure.stallMs - stall.cpuMs - stall.queuedMs), stall.sleeps,
                stall.faults);
    std::fflush(stdout);
}

// Answers every question box with Yes while it lives.
class TAnswerYes {
public:
    TAnswerYes() {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)
                    ->click();
        });
        m_timer.start(1);
    }

private:
    QTimer m_timer;
};

QStringList Phones(const char* prefix, qint64 count) {
    QStringList phones;
    phones.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        phones.append(QString::fromLatin1(prefix) +
                      QStringLiteral("%1").arg(i, 8, 10, QChar(u'0')));
    return phones;
}

// Keystroke by keystroke, each waiting for its rows; the slowest keystroke.
template <class View> void Filter(View& view, const char* name, const char* grid) {
    auto* search = view.template findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    auto* model = view.template findChild<TCheckGrid*>(QString::fromLatin1(grid))->gridModel();
    TFigure worst;
    double total = 0;
    const auto key = [&](const QString& typed) {
        const TFigure one =
            Step([&] { search->setText(typed); }, [&] { return !model->isFiltering(); });
        total += one.ms;
        worst.ms = std::max(worst.ms, one.ms);
        if (one.stallMs > worst.stallMs) {
            worst.stallMs = one.stallMs;
            worst.stall = one.stall;
        }
        worst.uiWorkMs = std::max(worst.uiWorkMs, one.uiWorkMs);
        worst.peakMb = std::max(worst.peakMb, one.peakMb);
        worst.sandboxMs = std::max(worst.sandboxMs, one.sandboxMs);
    };
    // Typed, then erased to the empty search that shows every row.
    QString typed;
    for (const QChar c : QStringLiteral("3806001234"))
        key(typed += c);
    while (!typed.isEmpty()) {
        typed.chop(1);
        key(typed);
    }
    Print(name, "filter (slowest keystroke)", worst,
          [&] { return QStringLiteral("all keystrokes %1 ms").arg(total, 0, 'f', 0); });
}

// Opens a phone list and waits for its rows.
TFigure Open(TfrmPhoneList& view, const QString& id, const QString& name) {
    view.ShowBook(id, name);
    bool loaded = false;
    const auto connection =
        QObject::connect(&view, &TfrmPhoneList::loaded, [&loaded] { loaded = true; });
    const TFigure figure = Step([&] { view.Start(); }, [&] { return loaded && !view.busy(); });
    QObject::disconnect(connection);
    return figure;
}

// A run of one request per phone: cancelled after kChainSteps, then waits
// for the view to be done (the exceptions reload after an add).
template <class View> TFigure CancelledChain(View& view, const std::function<void()>& start) {
    auto* bar = view.template findChild<QProgressBar*>(QStringLiteral("prbBulk"));
    auto* cancel = view.template findChild<QPushButton*>(QStringLiteral("btnCancelBulk"));
    bool cancelled = false;
    return Step(start, [&] {
        if (!cancelled && bar->isVisible() && bar->value() >= kChainSteps) {
            cancel->click();
            cancelled = true;
        }
        return cancelled && !view.busy();
    });
}

// The child run: seeds the sandbox file with the two books and the account's
// exceptions, prints the books' ids.
int Seed(const QString& dbPath, qint64 phones) {
    qint64 small = 0;
    qint64 big = 0;
    const TSandboxOptions options;
    {
        TSandboxServer server;
        TSandboxOptions seeded = options;
        seeded.dbPath = dbPath;
        seeded.seed = true;
        seeded.log = [](const QString&) {};
        QString error;
        if (!server.Start(seeded, &error)) {
            std::fprintf(stderr, "sandbox: %s\n", qPrintable(error));
            return 1;
        }
        small = server.SeedBook(options.demoLogin, "Small", 10);
        big = server.SeedBook(options.demoLogin, "Big", phones);
    }
    // The service has no bulk form for exceptions: straight into its file.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(dbPath.toUtf8().constData(), &db) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(
                   db,
                   "INSERT OR IGNORE INTO exceptions(account_id, phone, reason, created) "
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 "
                   "< ?1) SELECT (SELECT id FROM accounts WHERE login = ?2), "
                   "printf('3806%08d', i), printf('Reason %d', i), strftime('%s', 'now') FROM n",
                   -1, &insert, nullptr) == SQLITE_OK;
    const QByteArray login = options.demoLogin.toUtf8();
    ok = ok && sqlite3_bind_int64(insert, 1, phones) == SQLITE_OK &&
         sqlite3_bind_text(insert, 2, login.constData(), int(login.size()), SQLITE_TRANSIENT) ==
             SQLITE_OK &&
         sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    std::printf("%lld %lld\n", static_cast<long long>(small), static_cast<long long>(big));
    return small && big && ok ? 0 : 1;
}

void PhoneListSteps(TfrmPhoneList& view, const QString& id, const QString& name, qint64 count,
                    const QString& smallId) {
    const char* kind = id == QStringLiteral("0") ? "local" : "online";
    const QString path = BookFilePath(view.m_strLogin, name);
    const auto mtime = [&path] { return QFileInfo(path).lastModified(); };
    Print(kind, "open", Open(view, id, name),
          [&] { return QStringLiteral("%1 rows").arg(view.lstPhones.Count()); });
    Filter(view, kind, "vstPhones");

    // N more, every thousandth of them listed already.
    QStringList phones = Phones("3807", count);
    for (qint64 i = 0; i < count; i += 1000)
        phones[i] = view.lstPhones.Phones.at(i);
    const qsizetype expected = view.lstPhones.Count() + count - (count + 999) / 1000;
    {
        const TFigure add =
            Step([&] { view.AddPhoneLists(phones, {}); },
                 [&] { return !view.busy() && view.lstPhones.Count() == expected; });
        Print(kind, "add N phones", add,
              [&] { return QStringLiteral("%1 rows").arg(view.lstPhones.Count()); });
    }
    phones.clear();
    auto* grid = view.findChild<TCheckGrid*>(QStringLiteral("vstPhones"));
    auto* model = grid->gridModel();
    if (id == QStringLiteral("0")) {
        const QDateTime before = mtime();
        const TFigure save = Step(
            [&] { model->setData(model->index(0, 1), QStringLiteral("Edited"), Qt::EditRole); },
            [&] { return !view.busy() && mtime() != before; });
        Print(kind, "save one edit", save);
    }
    // Every other row checked: the rows around each removed one stay.
    std::vector<int> checked;
    for (int record = 0; record < int(view.lstPhones.Count()); record += 2)
        checked.push_back(record);
    const qsizetype left = view.lstPhones.Count() - qsizetype(checked.size());
    model->setChecked(checked, true);
    const QDateTime before = mtime();
    const TAnswerYes yes;
    const TFigure remove =
        Step([&] { view.findChild<QPushButton*>(QStringLiteral("btnRemove"))->click(); },
             [&] {
                 return !view.busy() && view.lstPhones.Count() == left &&
                        (id != QStringLiteral("0") || mtime() != before);
             });
    Print(kind, "remove every other row", remove,
          [&] { return QStringLiteral("%1 rows left").arg(view.lstPhones.Count()); });
    // Gives way to a small book, so the next one is measured alone.
    Open(view, smallId, QStringLiteral("Small"));
}

} // namespace

// Which steps run: every one, one book's alone ("online" or "local"), or the
// exceptions view's alone ("exceptions").
QString g_only;

int RunAt(qint64 count, const QTemporaryDir& home);
int RunRewrite(qint64 rows, qint64 national);

int main(int argc, char* argv[]) {
    if (argc == 4 && QByteArray(argv[1]) == "--seed") {
        QCoreApplication app(argc, argv);
        return Seed(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("APPDATA", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    TUiWorkApplication app(argc, argv);
    if (argc >= 2 && QByteArray(argv[1]) == "--rewrite")
        return RunRewrite(argc > 2 ? QByteArray(argv[2]).toLongLong() : 1000000,
                          argc > 3 ? QByteArray(argv[3]).toLongLong() : 10000);
    QList<qint64> counts;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--exceptions")
            g_only = QStringLiteral("exceptions");
        else if (QByteArray(argv[i]) == "--book" && i + 1 < argc)
            g_only = QString::fromLatin1(argv[++i]);
        else
            counts.append(QByteArray(argv[i]).toLongLong());
    }
    if (counts.isEmpty())
        counts = {1000000, 2000000};
    QList<QList<QPair<QString, TFigure>>> sizes;
    for (const qint64 count : std::as_const(counts)) {
        g_figures.clear();
        if (RunAt(count, home) != 0)
            return 1;
        sizes.append(g_figures);
    }
    for (qsizetype i = 1; i < sizes.size(); ++i) {
        std::printf("growth from N = %lld to N = %lld (time, stall, UI work)\n",
                    static_cast<long long>(counts.first()), static_cast<long long>(counts.at(i)));
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        for (qsizetype step = 0; step < sizes.first().size() && step < sizes.at(i).size(); ++step) {
            const TFigure& from = sizes.first().at(step).second;
            const TFigure& to = sizes.at(i).at(step).second;
            std::printf("%-46s %5.2fx %5.2fx %5.2fx\n", qPrintable(sizes.first().at(step).first),
                        ratio(to.ms, from.ms), ratio(to.stallMs, from.stallMs),
                        ratio(double(to.uiWorkMs), double(from.uiWorkMs)));
        }
    }
    return 0;
}

int RunAt(qint64 count, const QTemporaryDir& home) {
    const QString dbPath = home.filePath(QStringLiteral("sandbox-%1.sqlite").arg(count));
    QProcess seeder;
    seeder.start(QCoreApplication::applicationFilePath(),
                 {"--seed", dbPath, QString::number(count)});
    seeder.waitForFinished(-1);
    const QList<QByteArray> seeded = seeder.readAllStandardOutput().trimmed().split(' ');
    if (seeder.exitCode() != 0 || seeded.size() != 2) {
        std::fprintf(stderr, "seeding failed\n");
        return 1;
    }
    const QString small = QString::fromLatin1(seeded.at(0));
    const QString big = QString::fromLatin1(seeded.at(1));

    QProcess sandbox;
    sandbox.start(QStringLiteral(VELURA_SANDBOX_PATH), {"--port", "0", "--db", dbPath});
    if (!sandbox.waitForReadyRead(30'000)) {
        std::fprintf(stderr, "sandbox did not start\n");
        return 1;
    }
    g_sandboxPid = sandbox.processId();
    const QString base = QString::fromUtf8(sandbox.readLine()).trimmed();
    SetServiceDomainForRun(base.section(QStringLiteral("//"), 1));
    const TSandboxOptions options;
    Settings().sName = options.demoLogin;
    Settings().sPassword = options.demoPassword;
    std::printf("N = %lld phones\n", static_cast<long long>(count));

    TfrmPhoneList view;
    view.m_strLogin = options.demoLogin;
    view.m_strPassword = options.demoPassword;
    view.resize(900, 600);
    view.show();
    // The account's keys are fetched once per run: not part of the figures.
    Open(view, small, QStringLiteral("Small"));
    if (g_only.isEmpty() || g_only == QStringLiteral("online"))
        PhoneListSteps(view, big, QStringLiteral("Big"), count, small);
    if (g_only == QStringLiteral("online")) {
        sandbox.terminate();
        sandbox.waitForFinished();
        return 0;
    }

    EnsureBookFolder(options.demoLogin);
    QStringList lines = Phones("3806", count);
    for (QString& line : lines)
        line += QStringLiteral(";Name;");
    WriteBookLines(BookFilePath(options.demoLogin, QStringLiteral("Local")), lines);
    lines.clear();
    if (g_only.isEmpty() || g_only == QStringLiteral("local"))
        PhoneListSteps(view, QStringLiteral("0"), QStringLiteral("Local"), count, small);
    view.hide();
    if (g_only == QStringLiteral("local")) {
        sandbox.terminate();
        sandbox.waitForFinished();
        return 0;
    }

    TfrmExceptions exceptions;
    exceptions.m_strLogin = options.demoLogin;
    exceptions.m_strPassword = options.demoPassword;
    exceptions.resize(900, 600);
    exceptions.show();
    bool loaded = false;
    QObject::connect(&exceptions, &TfrmExceptions::loaded, [&loaded] { loaded = true; });
    Print("exceptions", "open",
          Step([&] { exceptions.Start(); }, [&] { return loaded && !exceptions.busy(); }),
          [&] { return QStringLiteral("%1 rows").arg(exceptions.lstExceptions.Count()); });
    Filter(exceptions, "exceptions", "vstExceptions");
    const QStringList phones = Phones("3805", count);
    Print(
        "exceptions", "add N phones (then Cancel)",
        CancelledChain(exceptions, [&] { exceptions.AddPhoneLists(phones, {}); }), [&] {
            return QStringLiteral("%1 rows after the reload").arg(exceptions.lstExceptions.Count());
        });
    auto* model = exceptions.findChild<TCheckGrid*>(QStringLiteral("vstExceptions"))->gridModel();
    model->setAllChecked(true, false);
    Print("exceptions", "remove all checked (then Cancel)",
          CancelledChain(
              exceptions,
              [&] { exceptions.findChild<QPushButton*>(QStringLiteral("btnRemove"))->click(); }),
          [&] { return QStringLiteral("%1 rows left").arg(exceptions.lstExceptions.Count()); });
    sandbox.terminate();
    sandbox.waitForFinished();
    return 0;
}

int RunRewrite(qint64 rows, qint64 national) {
    const TSandboxOptions options;
    Settings().bNumberHints = true;
    Settings().sNumberCountry = QStringLiteral("UA");
    EnsureBookFolder(options.demoLogin);
    // Every (rows / national)th phone national, its international form new to the book.
    QStringList lines = Phones("3806", rows);
    const qint64 every = std::max<qint64>(1, rows / std::max<qint64>(1, national));
    qint64 last = -1;
    for (qint64 i = 0; i < rows; ++i) {
        if (i % every == 0 && i / every < national) {
            lines[i] = QStringLiteral("067%1").arg(i / every, 7, 10, QChar(u'0'));
            last = i;
        }
        lines[i] += QStringLiteral(";Name;");
    }
    WriteBookLines(BookFilePath(options.demoLogin, QStringLiteral("Rewrite")), lines);
    lines.clear();
    std::printf("N = %lld phones, %lld national\n", static_cast<long long>(rows),
                static_cast<long long>(national));

    TfrmPhoneList view;
    view.m_strLogin = options.demoLogin;
    view.m_strPassword = options.demoPassword;
    view.resize(900, 600);
    view.show();
    auto* write = view.findChild<TLinkLabel*>(QStringLiteral("lblWriteInternational"));
    Print("local", "open and read the hints",
          Step(
              [&] {
                  view.ShowBook(QStringLiteral("0"), QStringLiteral("Rewrite"));
                  view.Start();
              },
              [&] { return !view.busy() && !write->isHidden(); }),
          [&] { return write->text(); });
    const QString expected = QStringLiteral("+38067%1").arg(last / every, 7, 10, QChar(u'0'));
    Print("local", "write international",
          Step([&] { Q_EMIT write->clicked(); },
               [&] { return !view.busy() && view.lstPhones.Phones.at(last) == expected; }));
    return 0;
}
