// The statistics view against the sandbox: pages, one campaign's numbers,
// exceptions, removal, refresh during a request, export, charts.
#include "awaitcall.h"
#include "core/accountstate.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "fileformats/phonelistio.h"
#include "fileformats/spreadsheetreader.h"
#include "modalanswerer.h"
#include "sandboxfixture.h"
#include "service/actions/api3_createcampaign.h"
#include "service/actions/api3_getexception.h"
#include "service/actions/api3_gettimezone.h"
#include "service/actions/api3_sendsmsgroup.h"
#include "service/actions/api3_settimezone.h"
#include "service/decoders.h"
#include "statistics/deliverycharts.h"
#include "statistics/statisticsexport.h"
#include "statistics/statisticsrules.h"
#include "statistics/statisticsview.h"
#include "testhome.h"
#include "utczone.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLogValueAxis>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>

namespace {

const QString kLogin = "demo@velura.example";
const QString kPassword = "demo1234";

template <typename T> T* Find(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

struct TSheets : TSheetSink {
    QList<QList<QStringList>> sheets{QList<QStringList>()};
    void Row(qint64, const std::vector<TSheetCell>& cells) override {
        QStringList row;
        for (const TSheetCell& cell : cells)
            row.append(cell.text);
        sheets.last().append(row);
    }
    void EndSheet() override { sheets.append(QList<QStringList>()); }
};

} // namespace

class TstStatisticsView : public QObject {
    Q_OBJECT
    TSandboxServer m_server;
    QTemporaryDir m_dir;

    std::unique_ptr<TfrmStatistics> StartedView() {
        auto view = std::make_unique<TfrmStatistics>();
        view->m_strLogin = kLogin;
        view->m_strPassword = kPassword;
        view->resize(900, 700);
        view->show();
        QSignalSpy loaded(view.get(), &TfrmStatistics::listLoaded);
        view->Start();
        if (!loaded.wait(20000))
            qWarning("the campaign list did not load");
        return view;
    }

    static int Row(TfrmStatistics* view, const QString& taskname) {
        return int(view->lstStatistics.Taskname.indexOf(taskname));
    }

    static bool Open(TfrmStatistics* view, const QString& taskname) {
        auto* grid = Find<TCheckGrid>(view, "vstStatistics");
        const int record = Row(view, taskname);
        if (record < 0)
            return false;
        grid->setFocusedRecord(record);
        QSignalSpy loaded(view, &TfrmStatistics::detailsLoaded);
        const QRect cell = grid->visualRect(grid->currentIndex());
        // A double click is a click followed by a second press.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        return loaded.wait(20000);
    }

    static TServiceSession Demo() { return {kLogin, kPassword}; }

    bool Send(const QString& text, const QStringList& phones) {
        return AwaitCall(Demo(),
                         SendSmsGroupAction(
                             {.sender = QStringLiteral("Shop"), .phones = phones, .text = text}))
            .ok;
    }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        QVERIFY(m_dir.isValid());
        START_DEMO_SERVICE_IN_ENGLISH(m_server);
        // A campaign whose text would break the rows of a naive CSV.
        QVERIFY(Send("Sale; 20% off \"today\"\nonly", {"380671112233", "380501112244"}));
        m_server.AdvanceClock(3600);
    }

    void init() { m_server.ClearFaults(); }

    // The demo campaigns, their footer and chart; one campaign's numbers with
    // speeds, summary, search and the chart's totals equal to the list's.
    void listAndDetails() {
        auto view = StartedView();
        QCOMPARE(view->lstStatistics.Count(), 8);
        QCOMPARE(view->fTotal, 8);
        QVERIFY(!Find<TLinkLabel>(view.get(), "lblShowMore")->isVisible());
        qint64 sent = 0, delivered = 0;
        for (int i = 0; i < 8; ++i) {
            sent += view->lstStatistics.Sent.at(i).toLongLong();
            delivered += view->lstStatistics.Delivered.at(i).toLongLong();
        }
        QVERIFY2(
            Find<QLabel>(view.get(), "lblFooter")
                ->text()
                .startsWith(
                    QString("Total 8, sent %1, delivered %2, parts ").arg(sent).arg(delivered)),
            qPrintable(Find<QLabel>(view.get(), "lblFooter")->text()));

        QVERIFY(Open(view.get(), "Customers"));
        QVERIFY(view->InDetails());
        const TLstStatistics2& numbers = view->lstStatistics2;
        QCOMPARE(numbers.Count(), 7); // the customer in the exceptions got nothing
        auto* summary = Find<QTableWidget>(view.get(), "vstDetails");
        QCOMPARE(summary->item(0, 0)->text(), "Task name:");
        QCOMPARE(summary->item(0, 1)->text(), "Customers");
        QCOMPARE(summary->item(3, 1)->text(), "Spring sale: -20% on everything until Sunday!");
        qint64 deliveredRows = 0;
        for (int i = 0; i < numbers.Count(); ++i) {
            if (numbers.Status.at(i) == "Delivered") {
                ++deliveredRows;
                QCOMPARE(numbers.Speed.at(i),
                         QString::number(*ServiceTimeSeconds(numbers.DoneDate.at(i)) -
                                         *ServiceTimeSeconds(numbers.SentDate.at(i))));
            }
        }
        QCOMPARE(Find<QLabel>(view.get(), "lblFooter")->text(),
                 QString("Total 7, delivered %1").arg(deliveredRows));
        auto* charts = Find<TDeliveryCharts>(view.get(), "chtDelivery");
        const TDeliveryTotals totals = charts->Totals();
        QCOMPARE(totals.Total(), numbers.Count());
        QCOMPARE(totals.count[dkDelivered], deliveredRows);
        const QString png = m_dir.filePath("chart.png");
        QVERIFY(charts->SaveAsPng(png));
        QCOMPARE(QImage(png).size(), charts->size());

        auto* search = Find<QLineEdit>(view.get(), "edtSearch");
        QTest::keyClicks(search, "+38 (097");
        QCOMPARE(search->text(), "38097");
        auto* grid = Find<TCheckGrid>(view.get(), "vstStatistics2");
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(numbers.Phone.at(grid->gridModel()->recordAt(0)), "380971234501");

        QTest::mouseClick(Find<TLinkLabel>(view.get(), "lblReturnToList"), Qt::LeftButton);
        QVERIFY(!view->InDetails());
        QCOMPARE(view->lstStatistics2.Count(), 7); // kept in memory
    }

    // Times are shown in the account's zone as it was when each list loaded;
    // their captions name that zone where it is not the computer's.
    void timesNameTheirZone() {
        const TUtcComputer utc;
        TimeZones.AddRow({"Africa/Abidjan", "0", "Abidjan", {}});
        TimeZones.AddRow({"Asia/Kolkata", "19800", "Kolkata", {}});
        TimeZones.SetUserZone("Asia/Kolkata");
        auto view = StartedView();
        const QAbstractItemModel* campaigns =
            Find<TCheckGrid>(view.get(), "vstStatistics")->model();
        QCOMPARE(campaigns->headerData(2, Qt::Horizontal).toString(), "Date (Kolkata, UTC+5:30)");

        // The account moves to the computer's zone: the list loaded before
        // still names the zone of its times; the numbers loaded now need none.
        TimeZones.SetUserZone("Africa/Abidjan");
        view->Start();
        QCOMPARE(campaigns->headerData(2, Qt::Horizontal).toString(), "Date (Kolkata, UTC+5:30)");
        QVERIFY(Open(view.get(), "Customers"));
        const QAbstractItemModel* numbers = Find<TCheckGrid>(view.get(), "vstStatistics2")->model();
        QCOMPARE(numbers->headerData(1, Qt::Horizontal).toString(), "Start time");
        QCOMPARE(numbers->headerData(2, Qt::Horizontal).toString(), "Delivery time");
        QCOMPARE(Find<QTableWidget>(view.get(), "vstDetails")->item(4, 0)->text(),
                 "Start time (Kolkata, UTC+5:30):");
    }

    // Checked numbers go to the exceptions one request after the other.
    void numbersIntoExceptions() {
        auto view = StartedView();
        QVERIFY(Open(view.get(), "Night batch"));
        auto* grid = Find<TCheckGrid>(view.get(), "vstStatistics2");
        auto* add = Find<TLinkLabel>(view.get(), "btnAddToExceptions");
        QVERIFY(!add->isEnabled());
        const QStringList phones{view->lstStatistics2.Phone.at(0),
                                 view->lstStatistics2.Phone.at(2)};
        grid->gridModel()->setChecked({0, 2}, true);
        QVERIFY(add->isEnabled());
        QVERIFY(Find<QLabel>(view.get(), "lblFooter")->text().endsWith(", checked 2"));
        // The exceptions view learns that its list changed.
        QObject reader;
        TChangeMark exceptionsChanged(TAccount::TData::Exceptions, &reader);
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(exceptionsChanged.IsSet(), 20000);
        QVERIFY(view->m_slPhonesForAdd.isEmpty());
        // Said, not left without a word.
        QVERIFY(!Find<QWidget>(view.get(), "pnlError")->isHidden());
        QCOMPARE(Find<QLabel>(view.get(), "lbHintToPhoneBook")->text(), "Added to exceptions: 2");
        TLstExceptions exceptions;
        QVERIFY(ParseExceptionList(AskAction(Demo(), GetExceptionAction({}, {}, {})).toUtf8(),
                                   exceptions)
                    .ok);
        // The decoder keeps the JSON texts, quotes included.
        for (const QString& phone : phones)
            QVERIFY2(exceptions.Phone.contains('"' + phone + '"'), qPrintable(phone));
    }

    // Removing a campaign asks first, naming it, and says that a campaign still
    // sending loses what has not gone out; No sends nothing. Removed: gone from
    // the view and from the service; a refused removal keeps the row and says why.
    void removeCampaign() {
        auto view = StartedView();
        auto* grid = Find<TCheckGrid>(view.get(), "vstStatistics");
        const int before = int(view->lstStatistics.Count());
        auto remove = [&](const QString& taskname, QMessageBox::StandardButton answer) {
            TModalAnswerer answerer(answer);
            grid->setFocusedRecord(Row(view.get(), taskname));
            Find<QAction>(view.get(), "mnuRemove")->trigger();
            return answerer.boxes;
        };

        const QStringList declined = remove("Paused", QMessageBox::No);
        QCOMPARE(declined.size(), 1);
        QVERIFY(declined[0].contains("\"Paused\""));
        QVERIFY(declined[0].contains("cancels the messages that have not gone out"));
        QCOMPARE(view->lstStatistics.Count(), before);
        QCOMPARE(StartedView()->lstStatistics.Count(), before);

        const QStringList finished = remove("Wrong numbers", QMessageBox::No);
        QCOMPARE(finished, {"Remove the campaign \"Wrong numbers\" from the statistics?"});

        m_server.InjectFault("deleteCampaign", {TFaultKind::Error, 1, 221});
        remove("Paused", QMessageBox::Yes);
        QTRY_VERIFY(!Find<QWidget>(view.get(), "pnlError")->isHidden());
        QVERIFY(Find<QLabel>(view.get(), "lbHintToPhoneBook")->text().startsWith("Error:221"));
        QCOMPARE(view->lstStatistics.Count(), before);

        remove("Paused", QMessageBox::Yes);
        QTRY_COMPARE(view->lstStatistics.Count(), before - 1);
        QCOMPARE(Row(view.get(), "Paused"), -1);
        auto again = StartedView();
        QCOMPARE(again->lstStatistics.Count(), before - 1);
        QCOMPARE(Row(again.get(), "Paused"), -1);
    }

    // A reload while a page is on its way: the late answer is dropped, not
    // appended to the new list.
    void refreshWhileLoading() {
        auto view = StartedView();
        const qsizetype count = view->lstStatistics.Count();
        m_server.InjectFault("getCampaignList", {TFaultKind::Delay, 1, 0, 1500});
        Account().Changed(TAccount::TData::Statistics);
        view->Start(); // slow request
        QVERIFY(Find<QWidget>(view.get(), "prbProgress")->isVisible());
        QSignalSpy loaded(view.get(), &TfrmStatistics::listLoaded);
        Account().Changed(TAccount::TData::Statistics);
        view->Start(); // answered first
        QVERIFY(loaded.wait(20000));
        QTest::qWait(2000); // the slow answer arrives meanwhile
        QCOMPARE(view->lstStatistics.Count(), count);
        QCOMPARE(loaded.count(), 1);
        // The change was taken: the next start keeps the list.
        view->Start();
        QVERIFY(!Find<QWidget>(view.get(), "prbProgress")->isVisible());
    }

    // A failed list is told in the view's error line with its help link, the
    // service's own message first even for a code the program also uses (3);
    // the next load clears it.
    void listError() {
        m_server.InjectFault("getCampaignList", {TFaultKind::Error, 1, 3});
        auto view = StartedView();
        auto* line = Find<QWidget>(view.get(), "pnlError");
        QVERIFY(!line->isHidden());
        QCOMPARE(Find<QLabel>(view.get(), "lbHintToPhoneBook")->text(), "Error:3 Injected error");
        QVERIFY(!Find<QLabel>(view.get(), "lbWhy")->isHidden());
        QSignalSpy loaded(view.get(), &TfrmStatistics::listLoaded);
        Account().Changed(TAccount::TData::Statistics);
        view->Start();
        QVERIFY(loaded.wait(20000));
        QVERIFY(line->isHidden());
    }

    // Coming back within the refresh period shows the list without a request;
    // the countdown of "Update".
    void noReloadAndCountdown() {
        auto view = StartedView();
        auto* update = Find<TLinkLabel>(view.get(), "lblUpdate");
        QVERIFY(!update->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(update->text(), QString("Update(9)"), 3000);
        QSignalSpy loaded(view.get(), &TfrmStatistics::listLoaded);
        view->Start();
        QTest::qWait(200);
        QCOMPARE(loaded.count(), 0);
        view->iTimerUpdate = 10000;
        QTRY_VERIFY_WITH_TIMEOUT(update->isEnabled(), 3000);
        QCOMPARE(update->text(), QString("Update"));
    }

    // The list as CSV (a text with ";", a quote and a line break reads back
    // whole), the details as a workbook of two sheets.
    void exports() {
        auto view = StartedView();
        QSignalSpy finished(view.get(), &TfrmStatistics::exportFinished);
        const QString csv = m_dir.filePath("list.csv");
        view->SaveTo(TListKind::Csv, csv);
        QVERIFY(!Find<QWidget>(view.get(), "vstStatistics")->isEnabled());
        QVERIFY(finished.wait(20000));
        QVERIFY(finished.takeFirst().at(0).toBool());
        QVERIFY(Find<QWidget>(view.get(), "vstStatistics")->isEnabled());
        // The body as the service gave it back, its line break included.
        const QStringList sale = view->lstStatistics.Body.filter(QRegularExpression("^Sale;"));
        QCOMPARE(sale.size(), 1);
        const QString body = sale.first();
        QVERIFY(body.contains(";") && body.contains("\n"));
        QProcess python;
        python.start("python3", {"-c",
                                 "import csv, sys\n"
                                 "rows = list(csv.reader(open(sys.argv[1], newline='', "
                                 "encoding='utf-8'), delimiter=';'))\n"
                                 "print(len(rows), rows[0][0], [r[1] for r in rows].count("
                                 "sys.argv[2]))\n",
                                 csv, body});
        QVERIFY(python.waitForFinished(30000));
        // The header, a row per campaign and the totals.
        QCOMPARE(python.readAllStandardOutput().trimmed(),
                 QByteArray::number(view->lstStatistics.Count() + 2) + " Recipients 1");

        QVERIFY(Open(view.get(), "Night batch"));
        const QString xlsx = m_dir.filePath("details.xlsx");
        view->SaveTo(TListKind::Spreadsheet, xlsx);
        QVERIFY(finished.wait(20000));
        TSheets sheets;
        QVERIFY(ReadSpreadsheet(xlsx, sheets).Ok());
        QCOMPARE(sheets.sheets.size(), 3);
        QCOMPARE(sheets.sheets.at(0).size(), 8);
        QCOMPARE(sheets.sheets.at(0).at(0), (QStringList{"Task name:", "Night batch"}));
        QCOMPARE(sheets.sheets.at(1).size(), view->lstStatistics2.Count() + 1);
        QCOMPARE(sheets.sheets.at(1).at(0).first(), "Phone");
        QCOMPARE(sheets.sheets.at(1).at(1).first(), view->lstStatistics2.Phone.at(0));
    }

    // One bar group per listed campaign, in the list's order, with its own
    // counts: two campaigns to one book, started together, share their name.
    void chartFollowsTheList() {
        const QString book = QString::number(m_server.SeedBook(kLogin, "Repeat", 3));
        for (int i = 0; i < 2; ++i)
            QVERIFY(AwaitCall(Demo(), CreateCampaignAction({.sender = QStringLiteral("Shop"),
                                                            .listId = book,
                                                            .text = QStringLiteral("Twice")}))
                        .ok);
        m_server.AdvanceClock(600);
        auto view = StartedView();
        QCOMPARE(view->lstStatistics.Taskname.count("Repeat"), 2);
        auto* chart = Find<QChartView>(Find<QWidget>(view.get(), "chtCampaigns"), "chtStatus");
        auto* axis = qobject_cast<QBarCategoryAxis*>(chart->chart()->axes(Qt::Horizontal).first());
        auto* series = qobject_cast<QBarSeries*>(chart->chart()->series().first());
        QVERIFY(axis && series);
        const QStringList labels = axis->categories();
        const TCheckGridModel* model = Find<TCheckGrid>(view.get(), "vstStatistics")->gridModel();
        QCOMPARE(labels.size(), model->rowCount());
        QCOMPARE(QSet<QString>(labels.cbegin(), labels.cend()).size(), labels.size());
        for (int row = 0; row < model->rowCount(); ++row) {
            const int r = model->recordAt(row);
            QVERIFY2(QString(labels.at(row))
                         .replace("<br>", " ")
                         .startsWith(view->lstStatistics.Taskname.at(r).left(13)),
                     qPrintable(labels.at(row)));
            QCOMPARE(series->barSets().at(0)->at(row), view->lstStatistics.Sent.at(r).toDouble());
            QCOMPARE(series->barSets().at(1)->at(row),
                     view->lstStatistics.Delivered.at(r).toDouble());
        }
    }

    // Two campaigns of one name and a small one beside a large one: each bar
    // group is labelled by the whole name and start, nothing cut, the small
    // counts stay in sight, and hovering a bar tells its campaign's counts.
    void chartCampaignsOfOneName() {
        const QString big = QString::number(m_server.SeedBook(kLogin, "Friends and family", 400));
        const QString one = QString::number(m_server.SeedBook(kLogin, "Friends and family", 1));
        for (const QString& book : {big, one})
            QVERIFY(AwaitCall(Demo(), CreateCampaignAction({.sender = QStringLiteral("Shop"),
                                                            .listId = book,
                                                            .text = QStringLiteral("Hello")}))
                        .ok);
        m_server.AdvanceClock(600);
        auto view = StartedView();
        auto* chartView = Find<QChartView>(Find<QWidget>(view.get(), "chtCampaigns"), "chtStatus");
        QChart* chart = chartView->chart();
        auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).first());
        auto* series = qobject_cast<QBarSeries*>(chart->series().first());
        QVERIFY(axis && series);
        QVERIFY(!axis->truncateLabels());
        QVERIFY(qobject_cast<QLogValueAxis*>(chart->axes(Qt::Vertical).first()));
        const TCheckGridModel* model = Find<TCheckGrid>(view.get(), "vstStatistics")->gridModel();
        QList<int> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            const int r = model->recordAt(row);
            if (view->lstStatistics.Taskname.at(r) != "Friends and family")
                continue;
            rows.append(row);
            // Started in one minute: to the second.
            const QString start = view->lstStatistics.SentDate.at(r);
            QVERIFY2(axis->categories().at(row).startsWith(
                         "Friends<br>and family<br>" + start.left(10) + "<br>" + start.mid(11, 5)),
                     qPrintable(axis->categories().at(row)));
        }
        QCOMPARE(rows.size(), 2);

        // The mouse over the middle of each campaign's "Sent" bar.
        for (const int row : rows) {
            const int r = model->recordAt(row);
            const qreal sent = view->lstStatistics.Sent.at(r).toDouble();
            const QPointF top = chart->mapToPosition(QPointF(row - 0.125, sent), series);
            const QPointF bottom = chart->mapToPosition(QPointF(row - 0.125, 0.5), series);
            QVERIFY2(bottom.y() - top.y() >= 8, "a bar too low to see");
            const QPoint at = chartView->mapFromScene(chart->mapToScene((top + bottom) / 2));
            QMouseEvent move(QEvent::MouseMove, at, chartView->viewport()->mapToGlobal(at),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(chartView->viewport(), &move);
            QTRY_COMPARE(chartView->toolTip(),
                         QString("Friends and family\n%1\nSent: %2\nDelivered: %3")
                             .arg(view->lstStatistics.SentDate.at(r),
                                  view->lstStatistics.Sent.at(r),
                                  view->lstStatistics.Delivered.at(r)));
        }
    }

    // A mailing the service names itself is named by its start in the
    // account's zone, the start the list shows.
    void autoNameInAccountZone() {
        const TUtcComputer utc;
        TimeZones.AddRow({"Asia/Kolkata", "19800", "Kolkata", {}});
        TimeZones.SetUserZone("Asia/Kolkata");
        const QString was = ParseTimeZone(AskAction(Demo(), GetTimeZoneAction())).text;
        const auto setZone = [&](const QString& zone) {
            return ParseSuccessful(AskAction(Demo(), SetTimeZoneAction(zone))).ok;
        };
        QVERIFY(setZone("Asia/Kolkata"));
        const bool sent = Send("Named by the service", {"380661234567"});
        QVERIFY(setZone(was));
        QVERIFY(sent);
        auto view = StartedView();
        const int r = int(view->lstStatistics.Body.indexOf("Named by the service"));
        QVERIFY(r >= 0);
        QCOMPARE(view->lstStatistics.Taskname.at(r),
                 "Mailing " + view->lstStatistics.SentDate.at(r).left(16));
    }

    // Removing a scheduled campaign cancels it: the menu item and the
    // question say so; other campaigns keep "Remove from statistics".
    void removeNamesWhatItDoes() {
        auto view = StartedView();
        auto* grid = Find<TCheckGrid>(view.get(), "vstStatistics");
        auto* item = Find<QAction>(view.get(), "mnuRemove");
        auto* menu = Find<QMenu>(view.get(), "pmStatistics");
        const struct {
            const char* campaign;
            const char* item;
            const char* question;
        } cases[] = {
            {"Weekend offer", "Cancel scheduled campaign",
             "Cancel the scheduled campaign \"Weekend offer\"?\r\nNone of its messages will be "
             "sent, and it leaves the statistics."},
            {"Wrong numbers", "Remove from statistics",
             "Remove the campaign \"Wrong numbers\" from the statistics?"}};
        for (const auto& c : cases) {
            grid->setFocusedRecord(Row(view.get(), c.campaign));
            Q_EMIT grid->customContextMenuRequested(
                grid->visualRect(grid->currentIndex()).center());
            QCOMPARE(item->text(), c.item);
            menu->close();
            TModalAnswerer answerer(QMessageBox::No);
            item->trigger();
            QCOMPARE(answerer.boxes, QStringList{c.question});
        }
    }

    // A custom period takes typed days; a start after the end is refused and
    // said so, the list keeping the period it showed, until a day is put right.
    void typedPeriod() {
        auto view = StartedView();
        auto* period = Find<QComboBox>(view.get(), "cmbPeriod");
        auto* from = Find<QDateEdit>(view.get(), "edtFrom");
        auto* to = Find<QDateEdit>(view.get(), "edtTo");
        auto* error = Find<QLabel>(view.get(), "lblPeriodError");
        const QDate day = QDate::fromString(view->lstStatistics.SentDate.at(0).left(10),
                                            QStringLiteral("yyyy-MM-dd"));
        period->setCurrentIndex(int(TPeriod::Custom));
        Q_EMIT period->activated(int(TPeriod::Custom));
        const auto type = [&view](QDateEdit* edit, const QDate& date) {
            // Typed from the year on; each part moves on to the next.
            edit->setFocus();
            edit->setSelectedSection(QDateTimeEdit::YearSection);
            QTest::keyClicks(edit, date.toString("yyyyMMdd"));
            QTest::keyClick(edit, Qt::Key_Return);
            QTRY_VERIFY(!Find<QWidget>(view.get(), "prbProgress")->isVisible());
        };
        type(to, day.addDays(30));
        type(from, day.addDays(-30));
        const QStringList shown = view->lstStatistics.ID;
        QVERIFY(!shown.isEmpty());
        QCOMPARE(view->Totals().campaigns, shown.size());

        type(from, day.addDays(31));
        QVERIFY(error->isVisible());
        QVERIFY(error->text().startsWith("The start is after the end"));
        QCOMPARE(from->date(), day.addDays(31));
        QCOMPARE(view->lstStatistics.ID, shown);

        type(from, day);
        QVERIFY(!error->isVisible());
        QCOMPARE(view->lstStatistics.ID.first(), shown.first());
        QVERIFY(view->lstStatistics.Count() < shown.size());
        for (const QString& date : view->lstStatistics.SentDate)
            QVERIFY(date.left(10) >= day.toString("yyyy-MM-dd"));
    }

    // The save dialog starts on the first kind of file, not on "Any file".
    void saveStartsOnAKind() {
        auto view = StartedView();
        QString selected;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                selected = dialog->selectedNameFilter();
                dialog->reject();
            }
        });
        timer.start(20);
        QTest::mouseClick(Find<TLinkLabel>(view.get(), "lblSave"), Qt::LeftButton);
        QCOMPARE(selected, "Text files (*.txt)");
    }

    // 120 campaigns: fifty, a hundred, all; "Update" starts at the first page again.
    void paging() {
        QVERIFY(m_server.SetBalance(kLogin, 10000));
        auto view = StartedView();
        for (qsizetype i = view->lstStatistics.Count(); i < 120; ++i)
            QVERIFY(Send(QString("Campaign %1").arg(i), {"380661234567"}));
        Account().Changed(TAccount::TData::Statistics);
        QSignalSpy loaded(view.get(), &TfrmStatistics::listLoaded);
        view->Start();
        QVERIFY(loaded.wait(20000));
        auto* more = Find<TLinkLabel>(view.get(), "lblShowMore");
        QCOMPARE(view->lstStatistics.Count(), 50);
        QVERIFY(more->isVisible());
        const QString newest = view->lstStatistics.Body.at(0);
        for (const int expected : {100, 120}) {
            QTest::mouseClick(more, Qt::LeftButton);
            QVERIFY(loaded.wait(20000));
            QCOMPARE(view->lstStatistics.Count(), expected);
        }
        QVERIFY(!more->isVisible());
        QCOMPARE(view->lstStatistics.ID.removeDuplicates(), 0);
        QVERIFY(Find<QLabel>(view.get(), "lblFooter")->text().startsWith("Total 120, "));

        view->iTimerUpdate = 10000;
        auto* update = Find<TLinkLabel>(view.get(), "lblUpdate");
        QTRY_VERIFY_WITH_TIMEOUT(update->isEnabled(), 3000);
        QTest::mouseClick(update, Qt::LeftButton);
        QVERIFY(loaded.wait(20000));
        QCOMPARE(view->lstStatistics.Count(), 50);
        QCOMPARE(view->lstStatistics.Body.at(0), newest);
    }

    // A sender's campaigns are all on the last pages: choosing the sender
    // loads them; a day shows that day's campaigns; the totals follow what is
    // shown and end the export. Runs after paging, with over a hundred campaigns.
    void filtersAndTotals() {
        auto view = StartedView();
        QCOMPARE(view->lstStatistics.Count(), 50);
        auto* sender = Find<QComboBox>(view.get(), "cmbSender");
        auto* footer = Find<QLabel>(view.get(), "lblFooter");
        QSignalSpy loaded(view.get(), &TfrmStatistics::listLoaded);
        sender->setEditText("info");
        Q_EMIT sender->lineEdit()->editingFinished();
        QVERIFY(loaded.wait(20000));
        QCOMPARE(view->lstStatistics.Taskname, (QStringList{"Wrong numbers", "Mailing reminder"}));
        QVERIFY(!Find<TLinkLabel>(view.get(), "lblShowMore")->isVisible());
        const TCampaignTotals& totals = view->Totals();
        QCOMPARE(totals.campaigns, 2);
        QCOMPARE(totals.sent, CampaignCount(view->lstStatistics.Sent.at(0)) +
                                  CampaignCount(view->lstStatistics.Sent.at(1)));
        QVERIFY(footer->text().startsWith("Total 2, sent "));
        QVERIFY(footer->text().endsWith(", cost " + totals.CostText()));

        // The list as CSV ends with the totals.
        QSignalSpy finished(view.get(), &TfrmStatistics::exportFinished);
        const QString csv = m_dir.filePath("info.csv");
        view->SaveTo(TListKind::Csv, csv);
        QVERIFY(finished.wait(20000));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(QString::fromUtf8(lines.last()).trimmed(),
                 JoinCells(CampaignTotalsRow(totals, {{}, {}, "info"}), u';'));

        // One day, all senders: the campaigns of that day.
        const QDate day = QDate::fromString(view->lstStatistics.SentDate.at(0).left(10),
                                            QStringLiteral("yyyy-MM-dd"));
        sender->setCurrentIndex(0);
        Q_EMIT sender->activated(0);
        auto* period = Find<QComboBox>(view.get(), "cmbPeriod");
        period->setCurrentIndex(int(TPeriod::Custom));
        Q_EMIT period->activated(int(TPeriod::Custom));
        for (const char* name : {"edtFrom", "edtTo"}) {
            auto* edit = Find<QDateEdit>(view.get(), name);
            QVERIFY(edit->isEnabled());
            edit->setDate(day);
            Q_EMIT edit->editingFinished();
        }
        QTRY_VERIFY(!Find<QWidget>(view.get(), "prbProgress")->isVisible());
        QVERIFY(!view->lstStatistics.IsEmpty());
        for (const QString& date : view->lstStatistics.SentDate)
            QCOMPARE(date.left(10), day.toString("yyyy-MM-dd"));
        QVERIFY(view->lstStatistics.Taskname.contains("Wrong numbers"));

        // Back to all time: every campaign loaded so far.
        period->setCurrentIndex(int(TPeriod::All));
        Q_EMIT period->activated(int(TPeriod::All));
        QVERIFY(!Find<QDateEdit>(view.get(), "edtFrom")->isEnabled());
        QCOMPARE(view->lstStatistics.Count(), view->fTotal);
        QVERIFY(footer->text().startsWith(QString("Total %1, ").arg(view->fTotal)));
    }
};

QTEST_MAIN(TstStatisticsView)
#include "tst_statisticsview.moc"
