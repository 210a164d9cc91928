// Not a test: run by hand (Release build), offscreen. Two things the UI thread
// does while the user waits:
//  1. the statistics view with N campaigns (default 10,000) loaded from a fake
//     service: each change of period or sender filters them, adds up the
//     totals and redraws the list, footer and chart;
//  2. the send view with a local book of M numbers (default 1,000,000) with
//     personal values checked: the preview of a message with placeholders.
// Prints the time of each step on the UI thread and the longest stall of the
// event loop while the work runs elsewhere.
#include "addressbooks/bookstore.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "fakeserver.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/previewpanel.h"
#include "messaging/views/sendsms.h"
#include "statistics/statisticsview.h"
#include "widgets/checkgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Wall-clock milliseconds of the step's synchronous work on the calling thread; anything it hands
// to another thread or queues for later is not counted.
double Ms(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The longest gap between two turns of the event loop.
struct TStallMeter {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer timer;
    // A zero-interval timer fires once per turn of the event loop, so the gap between two ticks is
    // how long the loop was held by one piece of work.
    TStallMeter() {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
    }
    // Resets the worst gap, so each measurement starts fresh; the first gap runs from this call to
    // the first tick.
    void Start() {
        worst = 0;
        clock.start();
        last = 0;
        timer.start();
    }
    qint64 Stop() {
        timer.stop();
        return worst;
    }
};

// A page of the fake service's campaign list: senders, days and texts vary.
QByteArray CampaignPage(int from, int page, int total) {
    // Eleven parallel arrays, one entry per campaign of the page. The loop stops at total, so the
    // last page may be short. For example, from 9,980 with page 50 and total 10,000 gives 20
    // entries, and from 10,000 gives none.
    QJsonArray id, sender, body, status, begin, end, price, currency, sent, delivered, name;
    const QDate newest = QDate::currentDate();
    for (int i = from; i < std::min(from + page, total); ++i) {
        // Fifteen campaigns share a day, going back from today: i = 14 falls on today and i = 15
        // on yesterday, so 10,000 campaigns span about 667 days.
        const QString day = newest.addDays(-i / 15).toString(QStringLiteral("yyyy-MM-dd"));
        // Ids count down from total, so the first page holds the highest ids.
        id.append(total - i);
        sender.append(QStringLiteral("Sender%1").arg(i % 25));
        // Bodies run from 20 to 260 characters in steps of 40, so the list's texts differ in
        // length.
        body.append(QStringLiteral("Offer %1: ").arg(i % 40) + QString(20 + (i % 7) * 40, u'x'));
        status.append(3);
        begin.append(day + QStringLiteral(" 10:00:00"));
        end.append(day + QStringLiteral(" 10:30:00"));
        // Price and sent both follow i % 90, and delivered is always one less than sent; every
        // 50th campaign is in EUR, so totals meet two currencies.
        price.append(0.0210 * (1 + i % 90));
        currency.append(i % 50 ? QStringLiteral("USD") : QStringLiteral("EUR"));
        sent.append(1 + i % 90);
        delivered.append(i % 90);
        name.append(QStringLiteral("Mailing %1").arg(i % 300));
    }
    // The answer holds columns rather than records, plus "total", the count the client pages up
    // to.
    const QJsonObject result{
        {"total", total},       {"id", id},           {"from", sender},         {"body", body},
        {"status", status},     {"begindate", begin}, {"enddate", end},         {"price", price},
        {"currency", currency}, {"sent", sent},       {"delivered", delivered}, {"taskname", name}};
    return QJsonDocument(QJsonObject{{"result", result}}).toJson(QJsonDocument::Compact);
}

int Statistics(int campaigns) {
    TFakeServer server;
    // Every request other than the campaign list gets the same XML answer with status 0.
    server.answerFor = [campaigns](const TFakeServer::TRequest& request) {
        TFakeServer::TAnswer answer;
        if (!request.path.contains("getCampaignList")) {
            answer.contentType = "text/xml";
            answer.body = "<RESPONSE><STATUS>0</STATUS><PUBLICKEY>P</PUBLICKEY>"
                          "<PRIVATEKEY>Q</PRIVATEKEY></RESPONSE>";
            return answer;
        }
        // The page offset comes from the form field "from" and defaults to 0; each answer holds at
        // most 50 campaigns.
        int from = 0;
        for (const auto& [field, value] : request.Form())
            if (field == QLatin1String("from"))
                from = value.toInt();
        answer.body = CampaignPage(from, 50, campaigns);
        return answer;
    };
    SetServiceDomainForRun(server.Domain());

    TfrmStatistics view;
    view.m_strLogin = QStringLiteral("bench@velura.example");
    view.m_strPassword = QStringLiteral("bench");
    view.resize(1000, 700);
    view.show();
    view.Start();
    auto* busy = view.findChild<QWidget*>(QStringLiteral("prbProgress"));
    // Waits for the progress widget to hide, for up to 600,000 ms; it returns false on timeout,
    // which ends the run with a nonzero code.
    const auto idle = [&] { return QTest::qWaitFor([&] { return busy->isHidden(); }, 600000); };
    if (!idle())
        return 1;
    // A sender nobody has: every page is loaded to be sure.
    auto* sender = view.findChild<QComboBox*>(QStringLiteral("cmbSender"));
    QElapsedTimer loading;
    loading.start();
    sender->setEditText(QStringLiteral("Nobody"));
    Q_EMIT sender->lineEdit()->editingFinished();
    // Every page must have been loaded: fTotal has to equal the number of campaigns served, or the
    // step fails with 2.
    if (!idle() || view.fTotal != campaigns)
        return 2;
    std::printf("campaigns: %d, all pages loaded in %lld ms\n", campaigns, loading.elapsed());

    auto* period = view.findChild<QComboBox*>(QStringLiteral("cmbPeriod"));
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is emitted by hand as a click would.
    const auto choosePeriod = [&](TPeriod chosen) {
        period->setCurrentIndex(int(chosen));
        Q_EMIT period->activated(int(chosen));
    };
    // setEditText does not emit editingFinished, so it is emitted as if the user left the field.
    const auto chooseSender = [&](const QString& name) {
        sender->setEditText(name);
        Q_EMIT sender->lineEdit()->editingFinished();
    };
    struct TStep {
        const char* name;
        std::function<void()> run;
    };
    // Each step changes one filter from the state the previous step left. The steps named "every
    // sender" pick the combo's first item.
    const TStep steps[] = {
        {"every sender", [&] { chooseSender(sender->itemText(0)); }},
        {"this month", [&] { choosePeriod(TPeriod::ThisMonth); }},
        {"last month", [&] { choosePeriod(TPeriod::LastMonth); }},
        {"one sender, last month", [&] { chooseSender(QStringLiteral("Sender7")); }},
        {"all time, one sender", [&] { choosePeriod(TPeriod::All); }},
        {"all time, every sender", [&] { chooseSender(sender->itemText(0)); }},
    };
    double worst = 0;
    for (const TStep& step : steps) {
        // Only the handling of the emitted signal on the UI thread is timed; the count shown and
        // the footer are read right after it.
        const double ms = Ms(step.run);
        worst = std::max(worst, ms);
        std::printf("  filter %-24s %7.1f ms on the UI thread, %5lld shown: %s\n", step.name, ms,
                    qint64(view.lstStatistics.Count()),
                    qPrintable(view.findChild<QLabel*>(QStringLiteral("lblFooter"))->text()));
    }
    // The totals are timed apart from the redraw, over whatever lstStatistics holds after the last
    // step.
    std::printf("totals alone over %d campaigns: %.1f ms\n", campaigns,
                Ms([&] { CampaignTotals(view.lstStatistics); }));
    std::printf("statistics: longest filter change with totals %.1f ms\n", worst);
    return 0;
}

int Preview(int numbers) {
    const QString login = QStringLiteral("bench@velura.example");
    EnsureBookFolder(login);
    QStringList rows;
    rows.reserve(numbers);
    // Rows read "number;name;city;" with a seven-digit zero-padded suffix; row 42 is
    // "380500000042;Name42;City42;".
    for (int i = 0; i < numbers; ++i)
        rows.append(QStringLiteral("38050%1;Name%2;City%3;")
                        .arg(i, 7, 10, QLatin1Char('0'))
                        .arg(i)
                        .arg(i % 100));
    if (!WriteBookLines(BookFilePath(login, QStringLiteral("Million")), rows))
        return 3;
    // The million strings are freed before the view loads the book it reads from disk.
    rows.clear();

    TfrmSendSMS view;
    view.m_strLogin = login;
    view.m_strPassword = QStringLiteral("bench");
    view.resize(900, 600);
    view.show();
    view.Start();
    auto* books = view.findChild<TCheckGrid*>(QStringLiteral("vstAddressBooks"));
    if (!QTest::qWaitFor([&] { return books->gridModel()->recordCount() > 0; }, 60000))
        return 4;
    auto* message = view.findChild<TMemo*>(QStringLiteral("mmMessage"));
    auto* preview = view.findChild<QPlainTextEdit*>(QStringLiteral("mmPreview"));
    auto* panel = view.findChild<TPreviewPanel*>();
    // The wait below expects the preview to begin "Hi Name0,", which is the first row's name in
    // place of %2%.
    message->setPlainText(QStringLiteral("Hi %2%, news from %3%: "));

    // The meter is started before the check, so its worst gap covers both the check and the typing
    // until Stop.
    TStallMeter meter;
    meter.Start();
    QElapsedTimer shown;
    shown.start();
    const double check = Ms([&] {
        QAbstractItemModel* model = books->model();
        // The first book is checked through the model, as a click on its box would do.
        model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    });
    if (!QTest::qWaitFor([&] { return preview->toPlainText().startsWith(u"Hi Name0,"); }, 600000))
        return 5;
    std::printf("numbers: %d\n  book checked: %.1f ms on the UI thread, preview after %lld ms\n",
                numbers, check, shown.elapsed());

    // Typing: each key updates the counter at once, the preview follows.
    double typing = 0;
    const QString typed = QStringLiteral("spring sale, 20% off!");
    message->moveCursor(QTextCursor::End);
    shown.restart();
    for (const QChar c : typed) {
        // Each key is timed alone. processEvents between keys lets queued work run, as it would
        // between a user's keystrokes.
        typing = std::max(typing, Ms([&] { QTest::keyClick(message, c.toLatin1()); }));
        QCoreApplication::processEvents();
    }
    if (!QTest::qWaitFor(
            [&] {
                // The preview is done when the panel is idle and the text ends with " off!", the
                // last five characters typed.
                return !panel->IsComputing() && preview->toPlainText().endsWith(typed.right(5));
            },
            600000))
        return 6;
    const qint64 stall = meter.Stop();
    std::printf("  typing: longest key %.1f ms on the UI thread, preview after %lld ms\n", typing,
                shown.elapsed());
    std::printf("preview: longest event-loop stall %lld ms; longest text %s of %lld recipients\n",
                stall, qPrintable(panel->Preview().longest.Display()),
                qint64(panel->Preview().recipients));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's own settings and books stay untouched.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA"})
        qputenv(name, home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Unbuffered output shows each line as its step finishes, even if a later step hangs or
    // aborts.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Counts come from the arguments; toInt gives 0 for text that is not a number.
    const int campaigns = argc > 1 ? QByteArray(argv[1]).toInt() : 10'000;
    const int numbers = argc > 2 ? QByteArray(argv[2]).toInt() : 1'000'000;
    QString lang = QStringLiteral("English");
    SelectLanguage(lang);
    // Failure codes 1 and 2 come from the statistics step and 3 to 6 from the preview, so the exit
    // code names the wait that failed. The preview runs only after the statistics step succeeds.
    if (const int failed = Statistics(campaigns)) {
        std::printf("the statistics step failed (%d)\n", failed);
        return failed;
    }
    const int failed = Preview(numbers);
    if (failed)
        std::printf("the preview step failed (%d)\n", failed);
    return failed;
}
