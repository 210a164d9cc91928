// The delivery report: its rules, and the window against the sandbox service.
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "fileformats/spreadsheetreader.h"
#include "modalanswerer.h"
#include "sandboxfixture.h"
#include "service/records.h"
#include "sheetdump.h"
#include "statistics/reportrules.h"
#include "statistics/reportwindow.h"
#include "statistics/sentlist.h"
#include "testhome.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <ctime>

Q_DECLARE_METATYPE(TShownZone)

namespace {

// Looks a child up by object name and aborts the whole run with qFatal when it is absent, so
// callers use the pointer without checking it for null.
template <typename T> T* Find(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

// Reads the display text of one cell of the grid's model; row and column both count from 0.
QString CellText(TCheckGrid* grid, int row, int column) {
    return grid->model()->index(row, column).data().toString();
}

// UTF-16 LE with byte-order mark, as the CSV export writes it.
QString ReadUtf16(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Without the mark the result is empty, so the callers' startsWith checks fail instead of
    // reading bytes in an unknown encoding.
    if (!bytes.startsWith("\xFF\xFE"))
        return {};
    // Skips the two mark bytes and takes the rest as 16-bit units; the integer division drops an
    // odd last byte, e.g. 11 bytes give 4 characters.
    return QString(reinterpret_cast<const QChar*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// Collects every spreadsheet row as a list of texts, so a row can be compared whole with a
// QStringList.
struct TRows : TSheetSink {
    QList<QStringList> rows;
    void Row(qint64, const std::vector<TSheetCell>& cells) override {
        QStringList row;
        for (const TSheetCell& cell : cells) {
            // Pads with empty texts so that a cell lands at index col - 1: cells in columns 1 and
            // 3 give ["x", "", "y"].
            while (row.size() < cell.col - 1)
                row.append(QString());
            row.append(cell.text);
        }
        rows.append(row);
    }
};

} // namespace

// Runs the report window against the sandbox service started once in initTestCase. m_dir receives
// the list file and the exported reports, and m_writtenOn records which thread ran the list's
// save.
class TstReportWindow : public QObject {
    Q_OBJECT
    TSandboxServer m_server;
    // Shared by every test of the run, so each test writes its own file names or overwrites
    // earlier ones.
    QTemporaryDir m_dir;
    // Atomic because the window's worker writes it while the test thread reads it.
    std::atomic<QThread*> m_writtenOn = nullptr;

    // Builds a shown window over the caller's list and returns it only once its first rows are
    // made. The list is passed by pointer and captured by reference, so it must outlive the
    // window.
    std::unique_ptr<TwndReport> Window(TListSMSID& list) {
        auto window = std::make_unique<TwndReport>(&list);
        window->strLogin = "demo@velura.example";
        window->strPassword = "demo1234";
        window->m_strUserTimeZone = "GMT+02:00";
        // The outer call makes a job, the job saves the list and records its thread, and the
        // callback it returns reports the result. The path is copied into the job, so the job does
        // not read m_dir.
        window->saveList = [this, &list] {
            return [this, path = m_dir.filePath("ID.txt"), &list] {
                m_writtenOn = QThread::currentThread();
                const bool saved = list.List_SaveTo(path);
                // The check is moved into the returned callback, so it runs wherever the window
                // calls that callback rather than inside the job.
                return std::function<void()>([saved] { QVERIFY(saved); });
            };
        };
        window->show();
        // The rows are made on a worker as the window opens.
        [&] { QTRY_VERIFY(!window->IsBusy()); }();
        return window;
    }

    // Saves as the dialog would, and waits for the worker to write the file.
    static bool SaveAs(TwndReport* window, const QString& path, int filter) {
        // The spy is made before the call, so a reportSaved emitted at once is not missed.
        QSignalSpy saved(window, &TwndReport::reportSaved);
        // True only when SaveReportAs accepts the path, reportSaved arrives within 10 s, and its
        // first argument is true.
        return window->SaveReportAs(path, filter) && saved.wait(10000) &&
               saved.first().first().toBool();
    }

private Q_SLOTS:
    void initTestCase() {
        // The computer's zone, which the captions compare with the account's.
        qputenv("TZ", "UTC");
        // tzset makes the C library read TZ again. Without it the zone set just above would not be
        // used and the captions would depend on the machine.
        tzset();
        UseScratchHome();
        // English is needed because the tests compare captions such as "To", "Delivered" and
        // "Please wait...".
        START_DEMO_SERVICE_IN_ENGLISH(m_server);
    }

    // Runs before each test function, so a fault injected by one test cannot reach the next.
    void init() { m_server.ClearFaults(); }

    // ReportTime moves a service time by the zone's offset. It accepts a GMT or UTC prefix, whole
    // hours ("UTC+2") or hours and minutes, and ignores text after the offset. For example, 01:00
    // at GMT-03:30 becomes 21:30 on the previous day, and 23:00 on 31 December at UTC+2 crosses
    // into the next year.
    void times_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("shown");
        QTest::newRow("east") << "2016-05-01 10:00:00"
                              << "GMT+02:00"
                              << "2016-05-01 12:00:00";
        QTest::newRow("west, minutes") << "2016-05-01 01:00:00"
                                       << "GMT-03:30"
                                       << "2016-04-30 21:30:00";
        QTest::newRow("hours only") << "2016-12-31 23:00:00"
                                    << "UTC+2"
                                    << "2017-01-01 01:00:00";
        QTest::newRow("blank after the offset") << "2016-05-01 10:00:00"
                                                << "GMT+03:00 Kyiv"
                                                << "2016-05-01 13:00:00";
        QTest::newRow("zone without sign") << "2016-05-01 10:00:00"
                                           << "GMT"
                                           << "2016-05-01 10:00:00";
        QTest::newRow("no zone") << "2016-05-01 10:00:00"
                                 << ""
                                 << "2016-05-01 10:00:00";
        // Zero dates, written out in full or as "0", show as an empty cell. A text that is not a
        // date and time of the expected shape comes back unchanged, even when it is 19 characters
        // long.
        QTest::newRow("zero date") << "0000-00-00 00:00:00"
                                   << "GMT+02:00"
                                   << "";
        QTest::newRow("zero") << "0"
                              << "GMT+02:00"
                              << "";
        QTest::newRow("other text as it came") << "2016-05-01"
                                               << "GMT+02:00"
                                               << "2016-05-01";
        QTest::newRow("19 characters, no time") << "yyyy-MM-dd hh:mm:ss"
                                                << "GMT+02:00"
                                                << "yyyy-MM-dd hh:mm:ss";
    }
    void times() {
        QFETCH(QString, time);
        QFETCH(QString, zone);
        QFETCH(QString, shown);
        QCOMPARE(ReportTime(time, zone), shown);
    }

    // The report shows times in its zone setting: the computer's own zone
    // when the offsets agree, else the offset alone; UTC when unreadable.
    void zones_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<TShownZone>("shown");
        // Passed as the computer's zone in zones(). Its 120-minute offset equals GMT+02:00, so
        // that row expects the zone back by name.
        const TShownZone kyiv{"Europe/Kyiv", 120};
        QTest::newRow("the computer's") << "GMT+02:00" << kyiv;
        // An offset that differs gives a zone with no name and the offset in minutes: +03:00 is
        // 180 and -03:30 is -210.
        QTest::newRow("another offset") << "GMT+03:00" << TShownZone{{}, 180};
        QTest::newRow("west, minutes") << "GMT-03:30" << TShownZone{{}, -210};
        // A setting with no offset gives the default TShownZone.
        QTest::newRow("unreadable") << "GMT" << TShownZone{};
    }
    void zones() {
        QFETCH(QString, setting);
        QFETCH(TShownZone, shown);
        QCOMPARE(ReportZone(setting, {"Europe/Kyiv", 120}), shown);
    }

    // The window's captions of times name its zone unless the account's zone
    // is known and it, the computer's and the report's agree.
    void captionsNameTheZone_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("accountZone");
        QTest::addColumn<QString>("sent");
        QTest::newRow("account's zone not known") << "GMT+00:00"
                                                  << ""
                                                  << "Sent (UTC)";
        QTest::newRow("all at one offset") << "GMT+00:00"
                                           << "Africa/Abidjan"
                                           << "Sent";
        QTest::newRow("account elsewhere") << "GMT+00:00"
                                           << "Asia/Tokyo"
                                           << "Sent (UTC)";
        QTest::newRow("report's setting elsewhere") << "GMT+02:00"
                                                    << "Africa/Abidjan"
                                                    << "Sent (UTC+2)";
    }
    // The computer is at UTC (initTestCase). "Sent" is left bare only when the account zone
    // (Abidjan in the table) and the setting are also at offset 0. Tokyo or a +02:00 setting adds
    // the report's zone to the caption.
    void captionsNameTheZone() {
        QFETCH(QString, setting);
        QFETCH(QString, accountZone);
        QFETCH(QString, sent);
        // TimeZones is global, so it is filled here for this row and emptied again at the end for
        // the tests that follow.
        TimeZones.Clear();
        TimeZones.AddRow({"Africa/Abidjan", "0", "Abidjan", {}});
        TimeZones.AddRow({"Asia/Tokyo", "32400", "Tokyo", {}});
        // Cleared so that the row without an account zone really has none left over from an
        // earlier row.
        TimeZones.UserZone.clear();
        if (!accountZone.isEmpty())
            TimeZones.SetUserZone(accountZone);
        TListSMSID list;
        list.List_SetStatus(list.List_Add("1"), "DELIVERED");
        auto window = Window(list);
        // Window() set GMT+02:00; the row's setting replaces it, and Update redraws the captions
        // with it.
        window->m_strUserTimeZone = setting;
        window->Update();
        QTRY_VERIFY(!window->IsRefreshing());
        const QAbstractItemModel* model = Find<TCheckGrid>(window.get(), "gridState")->model();
        // Columns 2 and 3 hold the sent and delivered times, and both must name the same zone.
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), sent);
        QCOMPARE(model->headerData(3, Qt::Horizontal).toString(),
                 QString(sent).replace("Sent", "Delivered"));
        TimeZones.Clear();
        TimeZones.UserZone.clear();
    }

    // ReportSpeed gives whole seconds from sent to delivered and trims blanks around the dates:
    // 10:00:00 to 10:01:07 is 67. A delivery before the sending counts as 0, and a missing or
    // short date gives an empty text.
    void speed_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("speed");
        QTest::newRow("seconds") << "2016-05-01 10:00:00"
                                 << " 2016-05-01 10:01:07 "
                                 << "67";
        QTest::newRow("never negative") << "2016-05-01 10:00:05"
                                        << "2016-05-01 10:00:00"
                                        << "0";
        QTest::newRow("not delivered") << "2016-05-01 10:00:00"
                                       << ""
                                       << "";
        QTest::newRow("short") << "2016-05-01"
                               << "2016-05-01 10:00:00"
                               << "";
    }
    void speed() {
        QFETCH(QString, sent);
        QFETCH(QString, done);
        QFETCH(QString, speed);
        QCOMPARE(ReportSpeed(sent, done), speed);
    }

    void batches() {
        QStringList ids;
        for (int i = 0; i < 120; ++i)
            ids << QString::number(i);
        // 120 ids in batches of 51 give 51 + 51 + 18, and the third batch starts at id 102.
        const QList<QStringList> parts = TaskInfoBatches(ids, 51);
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[2].size(), 18);
        QCOMPARE(parts[2].first(), "102");
        // 51 ids fit in one request and 52 need two, which pins kTaskIdsPerRequest at exactly 51.
        QCOMPARE(TaskInfoBatches(ids.mid(0, 51), kTaskIdsPerRequest).size(), 1);
        QCOMPARE(TaskInfoBatches(ids.mid(0, 52), kTaskIdsPerRequest).size(), 2);
        // An empty id list gives no batches at all, not one empty batch.
        QVERIFY(TaskInfoBatches({}, 51).isEmpty());
    }

    // Opening refreshes the entries not final, keeps the final ones, redraws
    // and saves the list; statuses go through the language's "Report_" texts.
    void refreshUpdatesStatuses() {
        // Twelve "Sent" entries, of which entry 2 is made final, plus one id the service does not
        // know, which has a phone and no status.
        TListSMSID list;
        for (int id = 1; id <= 12; ++id)
            list.List_SetStatus(list.List_Add(QString::number(id)), "Sent");
        list.List_SetPhone(2, "kept");
        list.List_SetStatus(2, "DELIVERED");
        list.List_SetPhone(list.List_Add("987654321"), "unknown");
        auto window = Window(list);
        // Entry 2 is DELIVERED, which is final, so 12 ids are asked for: 5 + 5 + 2.
        window->nIdsPerRequest = 5; // three requests
        window->Update();
        // Update has already started the refresh when it returns: busy, progress bar shown, grid
        // disabled.
        QVERIFY(window->IsBusy());
        QVERIFY(Find<QWidget>(window.get(), "prbUpdate")->isVisible());
        QVERIFY(!Find<QWidget>(window.get(), "gridState")->isEnabled());
        QTRY_VERIFY(!window->IsRefreshing());
        QVERIFY(!window->IsBusy());
        QVERIFY(!Find<QWidget>(window.get(), "lbErr")->isVisible());

        QCOMPARE(list.List_GetCount(), 13);
        QCOMPARE(list.List_GetPhone(2), "kept");
        // Entry 0 got a phone, a new status and a sent date of 19 characters from the service. The
        // unknown id keeps the phone it had.
        QVERIFY(!list.List_GetPhone(0).isEmpty());
        QVERIFY(list.List_GetStatus(0) != "Sent");
        QVERIFY(list.List_GetSentDate(0).size() == 19);
        QCOMPARE(list.List_GetPhone(12), "unknown");
        auto* grid = Find<TCheckGrid>(window.get(), "gridState");
        QCOMPARE(grid->model()->rowCount(), 13);
        // The grid puts a "+" before the stored phone.
        QCOMPARE(CellText(grid, 0, 0), "+" + list.List_GetPhone(0));
        // The final DELIVERED entry is shown through its "Report_" text.
        QCOMPARE(CellText(grid, 2, 1), "Delivered");
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), "To");
        QCOMPARE(CellText(grid, 0, 5), list.List_GetPrice(0));

        // Written on the window's worker, before the table showed the list.
        QVERIFY(m_writtenOn != nullptr && m_writtenOn != QThread::currentThread());
        // Reading the file back shows that the saved statuses are the refreshed ones.
        TListSMSID saved;
        QVERIFY(saved.List_LoadFrom(m_dir.filePath("ID.txt")));
        QCOMPARE(saved.List_GetCount(), 13);
        QCOMPARE(saved.List_GetStatus(0), list.List_GetStatus(0));
    }

    // A refresh asked for while the opening's rows are still being made ends
    // only with rows made after its answers.
    void refreshWhileOpening() {
        // Built directly rather than with Window(), so the refresh below starts while the
        // opening's rows are still being made. No saveList is set.
        TListSMSID list;
        list.List_SetStatus(list.List_Add("1"), "SENT");
        TwndReport window(&list);
        window.strLogin = "demo@velura.example";
        window.strPassword = "demo1234";
        window.show();
        window.callThreadReLoadList();
        QVERIFY(window.IsRefreshing());
        QTRY_VERIFY(!window.IsRefreshing());
        QVERIFY(list.List_GetStatus(0) != "SENT");
        // The cell shows the language text of the status the service returned, so the rows were
        // made after the answers arrived.
        QCOMPARE(
            CellText(Find<TCheckGrid>(&window, "gridState"), 0, 1),
            LangString("messages", "Report_" + list.List_GetStatus(0), list.List_GetStatus(0)));
    }

    // A list of final entries sends nothing; a service error shows its code on
    // the error line, and the table is still drawn.
    void finalListAndErrors() {
        TListSMSID list;
        list.List_SetStatus(list.List_Add("1"), "SPAM");
        TFault fault;
        fault.kind = TFaultKind::Error;
        fault.code = 310;
        fault.count = 5;
        // The fault is on gettaskinfo, so it shows only once a request is sent. With the entry
        // SPAM, which is final, the first Update asks nothing.
        m_server.InjectFault("gettaskinfo", fault);
        auto window = Window(list);
        window->Update();
        QTRY_VERIFY(!window->IsRefreshing()); // nothing to ask
        auto* error = Find<TLinkLabel>(window.get(), "lbErr");
        QVERIFY(!error->isVisible());

        // SENT is not final, so this reload asks the service and gets code 310.
        list.List_SetStatus(0, "SENT");
        window->callThreadReLoadList();
        QTRY_VERIFY(!window->IsRefreshing());
        QVERIFY(error->isVisible());
        QVERIFY2(error->text().startsWith("Error:310"), qPrintable(error->text()));
        // The code also travels with the label, beside its text.
        QCOMPARE(AttachedErrorCode(error), 310);
        QCOMPARE(Find<TCheckGrid>(window.get(), "gridState")->model()->rowCount(), 1);

        // Ids the service does not know: nothing to report, no error.
        m_server.ClearFaults();
        // After the faults are cleared, the entry's id is one the service does not know.
        list.List_SetID(0, "987654321");
        window->callThreadReLoadList();
        // The first wait sees the old error hidden as the requests start; the second waits for
        // them to end.
        QTRY_VERIFY(!error->isVisible()); // hidden as the requests start
        QTRY_VERIFY(!window->IsRefreshing());
        QVERIFY(!error->isVisible());

        // More entries than one request may carry: asked for in several
        // requests the service accepts (it refuses more than 51 ids at once).
        for (int id = 1; id < 120; ++id)
            list.List_SetStatus(list.List_Add(QString::number(987654321 + id)), "SENT");
        window->callThreadReLoadList();
        QTRY_VERIFY(!window->IsRefreshing());
        QVERIFY2(!error->isVisible(), qPrintable(error->text()));

        // Without keys: -2, and the key request's code behind the help link.
        window->strPassword = "wrong";
        window->callThreadReLoadList();
        QTRY_VERIFY(!window->IsRefreshing());
        QVERIFY(error->text().startsWith("Error:-2"));
        QVERIFY(AttachedErrorCode(error) != 0);
        int helpCode = 0;
        // Connected before the click. The lambda writes helpCode by reference, and the connection
        // ends with the window or the test object.
        connect(window.get(), &TwndReport::errorHelpRequested, this,
                [&](int code) { helpCode = code; });
        // Clicking the label sends errorHelpRequested with the attached code.
        QTest::mouseClick(error, Qt::LeftButton);
        QCOMPARE(helpCode, AttachedErrorCode(error));
    }

    // "Update" is locked for ten seconds with a countdown in its caption.
    void updateCoolDown() {
        TListSMSID list;
        auto window = Window(list);
        auto* update = Find<QPushButton>(window.get(), "btUpdate");
        // An empty list still takes the lock and its countdown.
        update->click();
        QVERIFY(!update->isEnabled());
        QCOMPARE(update->text(), "Update (10)");
        QCOMPARE(update->toolTip(), "Please wait...");
        // After one tick of a little over a second, the caption counts 9.
        QTest::qWait(1100);
        QCOMPARE(update->text(), "Update (9)");
        // A 1 ms interval runs the remaining ticks at once, so the test does not wait the other
        // nine seconds.
        Find<QTimer>(window.get(), "tmAccess")->setInterval(1);
        QTRY_VERIFY(update->isEnabled());
        QCOMPARE(update->text(), "Update");
        QVERIFY(update->toolTip().isEmpty());
    }

    // "Clear list" asks first; yes empties the table, the list and its file.
    void clearList() {
        TListSMSID list;
        list.List_SetStatus(list.List_Add("1"), "DELIVERED");
        auto window = Window(list);
        auto* clear = Find<TLinkLabel>(window.get(), "lbClearList");
        {
            // Answers the next message box No and records each box shown. The scope ends it before
            // the Yes answerer starts.
            TModalAnswerer no(QMessageBox::No);
            QTest::mouseClick(clear, Qt::LeftButton);
            QCOMPARE(no.boxes.size(), 1);
        }
        QCOMPARE(list.List_GetCount(), 1);
        {
            TModalAnswerer yes(QMessageBox::Yes);
            QTest::mouseClick(clear, Qt::LeftButton);
            QCOMPARE(yes.boxes.size(), 1);
        }
        QCOMPARE(list.List_GetCount(), 0);
        // With the list empty, the grid still reports one row.
        QCOMPARE(Find<TCheckGrid>(window.get(), "gridState")->model()->rowCount(), 1);
        window.reset(); // its writing of the list has ended
        TListSMSID saved;
        // The file that was written holds zero entries.
        QVERIFY(saved.List_LoadFrom(m_dir.filePath("ID.txt")));
        QCOMPARE(saved.List_GetCount(), 0);
    }

    // Each format reads back cell for cell, texts with separators and line
    // breaks included; the kind follows the extension, else the filter.
    void saveFormats() {
        TListSMSID list;
        // Holds the separators of every format (";", tab, comma), quotes and a CRLF break.
        const QString awkward = "Hi;\tthere, \"friend\"\r\nbye";
        for (const QString& text : {QString("plain"), awkward}) {
            const int item = list.List_Add(QString::number(list.List_GetCount() + 1));
            list.List_SetPhone(item, "380671234567");
            list.List_SetStatus(item, "DELIVERED");
            list.List_SetSentDate(item, "2016-05-01 10:00:00");
            list.List_SetDoneDate(item, "2016-05-01 10:00:09");
            list.List_SetPrice(item, "0.05 USD");
            list.List_SetText(item, text);
        }
        auto window = Window(list);
        // The captions name UTC+2 because the window's GMT+02:00 setting differs from the
        // computer's UTC.
        const QStringList header{"To",    "Status", "Sent (UTC+2)", "Delivered (UTC+2)",
                                 "Speed", "Price",  "Text"};
        // The speed 9 is the gap from 10:00:00 to 10:00:09. The price is taken from the list,
        // which keeps prices formatted.
        const QStringList first{
            "+380671234567",       "Delivered", "2016-05-01 10:00:00", "2016-05-01 10:00:09", "9",
            list.List_GetPrice(0), "plain"};

        // "report" has no extension, so filter 2 picks the kind and adds ".csv".
        QVERIFY(SaveAs(window.get(), m_dir.filePath("report"), 2));
        const QString csv = ReadUtf16(m_dir.filePath("report.csv"));
        // The CSV is tab separated, with a CRLF after each row.
        QVERIFY(csv.startsWith(header.join(u'\t') + "\r\n" + first.join(u'\t') + "\r\n"));
        // A field with quotes is wrapped in quotes with each inner quote doubled; its tab and CRLF
        // stay inside.
        QVERIFY(csv.endsWith("\"Hi;\tthere, \"\"friend\"\"\r\nbye\"\r\n"));

        QVERIFY(SaveAs(window.get(), m_dir.filePath("report.txt"), 4));
        const QStringList lines = ReadTextLines(m_dir.filePath("report.txt"));
        QCOMPARE(lines.value(0), header.join(u';'));
        QCOMPARE(lines.value(1), first.join(u';'));
        // The second entry's text holds a line break, so only its first field is checked.
        QCOMPARE(lines.value(2).section(u';', 0, 0), "+380671234567");

        QVERIFY(SaveAs(window.get(), m_dir.filePath("report.xlsx"), 1));
        TRows sheet;
        QVERIFY(ReadSpreadsheet(m_dir.filePath("report.xlsx"), sheet).Ok());
        // One header row plus the two entries.
        QCOMPARE(sheet.rows.size(), 3);
        QCOMPARE(sheet.rows[0], header);
        // A cell breaks lines with LF alone.
        QCOMPARE(sheet.rows[2].value(6), QString(awkward).replace("\r\n", "\n"));
        // Typed by column: times are dates, the speed and the price numbers.
        const QStringList cells = DumpWorkbook(m_dir.filePath("report.xlsx"));
        // The seven cells of the second row in the dump: "s" text, "d" date, "n" number. The price
        // "0.05 USD" is stored as the number 0.05.
        QCOMPARE(cells.mid(8, 7),
                 (QStringList{"A2 s +380671234567", "B2 s Delivered", "C2 d 2016-05-01 10:00:00",
                              "D2 d 2016-05-01 10:00:09", "E2 n 9", "F2 n 0.05", "G2 s plain"}));
    }
};

// Makes the application object and runs each private slot as a test, with init before each one.
QTEST_MAIN(TstReportWindow)
#include "tst_reportwindow.moc"
