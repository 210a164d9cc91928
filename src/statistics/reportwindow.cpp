/*
 * Runs the delivery report dialog over a TListSMSID it shares with its opener. A refresh reads the
 * list's unchecked ids on a one-thread worker and cuts them into batches, then asks the service
 * for the batches one after another. Each answer writes phone, times, price and status back into
 * the list. When the batches run out, the changed list goes to the opener's save callback, and the
 * rows are rebuilt from the whole list on the worker and swapped into the grid on the GUI thread.
 * m_refreshing and m_filling together drive the busy state. A single-shot timer, restarted when
 * each refresh ends, starts the next refresh after nPause minutes. Saving writes the rows in their
 * shown order as text, UTF-16 CSV or a spreadsheet.
 */
#include "statistics/reportwindow.h"

#include "widgets/named.h"

#include "core/errortexts.h"
#include "core/handback.h"
#include "core/langtext.h"
#include "core/phonetext.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "fileformats/csvtext.h"
#include "fileformats/phonelistio.h"
#include "fileformats/spreadsheetwriter.h"
#include "service/actions/api3_gettaskinfo.h"
#include "service/decoders.h"
#include "service/money.h"
#include "service/session.h"
#include "statistics/reportrules.h"
#include "statistics/sentlist.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"
#include "widgets/windowplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringEncoder>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <utility>

namespace {

const TLangSection Text("report");
const TLangSection Msg("messages");
// Undecodable answer without a code of its own.
constexpr int kUndecodedAnswer = -459;
// Seconds the Update button stays disabled after a press; AccessTick counts them down in its
// caption.
constexpr int kAccessSeconds = 10;

QString UpdateCaption() {
    return Text("btUpdate", "Update");
}

// Entries read from the list at a time while the rows are made.
constexpr qsizetype kEntriesPerPart = 65536;

// The table's rows for every entry of the list, in list order; an empty
// list gives the one blank row. Any thread: it reads the language table
// only, which does not change while the window is open. Cut short once
// `stop` is set.
TReportRows ReportRows(const TListSMSID& list, const std::atomic<bool>& stop) {
    TReportRows rows;
    rows.Reserve(list.List_GetCount());
    // Statuses and prices repeat: each is looked up and formatted once.
    QHash<QString, QString> states;
    QHash<QString, QString> prices;
    // once() returns the cached text for key and makes and stores it the first time the key is
    // seen. Thousands of entries with a handful of statuses need only that handful of lookups.
    auto once = [](QHash<QString, QString>& cache, const QString& key, auto make) {
        auto found = cache.constFind(key);
        if (found == cache.cend())
            found = cache.insert(key, make(key));
        return found.value();
    };
    // Entries are read in parts of 65536, and a short part means the list has ended. A list of
    // exactly 131072 entries therefore ends with a third, empty read.
    for (qsizetype from = 0;; from += kEntriesPerPart) {
        const std::vector<TListSMSID::TEntry> part = list.List_GetEntries(from, kEntriesPerPart);
        for (const TListSMSID::TEntry& entry : part) {
            const auto& f = entry.fields;
            const QString& sent = f[TListSMSID::SentDate];
            const QString& done = f[TListSMSID::DoneDate];
            // Cells follow To, Status, Sent, Delivered, Speed, Price, Text. The phone gets a
            // leading '+', and the status is looked up as "Report_" plus the service value,
            // falling back to the value itself.
            rows.AddRow({u'+' + f[TListSMSID::Phone],
                         once(states, f[TListSMSID::Status],
                              [](const QString& status) {
                                  return Msg(QStringLiteral("Report_") + status, status);
                              }),
                         sent, done, ReportSpeed(sent, done),
                         once(prices, f[TListSMSID::Price],
                              [](const QString& price) { return FormatPrice(price); }),
                         f[TListSMSID::Text]});
        }
        // stop is checked only between parts, so a closing window waits for at most one part.
        if (qsizetype(part.size()) < kEntriesPerPart || stop)
            break;
    }
    if (rows.IsEmpty())
        rows.AddRow({});
    return rows;
}

} // namespace

// The header line comes first, then one line per record in table.order, the grid's current order,
// so a saved file lists the rows as they are shown.
QStringList ReportLines(const TReportTable& table, QChar separator) {
    QStringList lines;
    lines.reserve(qsizetype(table.order.size()) + 1);
    lines.append(ExportLine(table.header, separator));
    for (const int record : table.order)
        lines.append(ExportLine(table.rows.Row(record), separator));
    return lines;
}

bool WriteReportText(const TReportTable& table, const QString& path) {
    // Plain text separates cells with ';'.
    return WriteTextLines(path, ReportLines(table, u';'), TFileAccess::AsUmask);
}

bool WriteReportCsv(const TReportTable& table, const QString& path) {
    const QStringList lines = ReportLines(table, u'\t');
    TSafeSaveFile file(path, TFileAccess::AsUmask);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A byte order mark, tab-separated cells and CRLF line ends, all encoded as UTF-16 little
    // endian. A short write or a failed commit gives false.
    QString text(QChar(0xFEFF));
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    QStringEncoder utf16(QStringConverter::Utf16LE);
    const QByteArray bytes = utf16(text);
    return file.write(bytes) == bytes.size() && file.commit();
}

TSpreadsheetWrite WriteReportSheet(const TReportTable& table, const QString& path) {
    // To, Status, Sent, Delivered, Speed, Price, Text.
    const TSheetData sheet{
        QStringLiteral("PhoneBook"),
        qsizetype(table.order.size()) + 1,
        [&table](qsizetype r) {
            // Row 0 is the header, and row r is the record at position r-1 of table.order.
            return r == 0 ? table.header : table.rows.Row(table.order[size_t(r - 1)]);
        },
        {TCellKind::Text, TCellKind::Text, TCellKind::DateTime, TCellKind::DateTime,
         TCellKind::Number, TCellKind::Money, TCellKind::Text},
        1,
        {}};
    return WriteWorkbook(path, {sheet});
}

TwndReport::TwndReport(TListSMSID* list, QWidget* parent)
    : QDialog(parent), m_lsSMSID(list), m_grid(nullptr, &m_rows) {
    setObjectName(QStringLiteral("wndReport"));
    setWindowTitle(QStringLiteral("Report"));
    resize(1000, 520);
    KeepWindowPlace(this, QStringLiteral("Report"));
    auto* layout = new QVBoxLayout(this);

    prbUpdate = Named(new TBusyBar(this), "prbUpdate");
    prbUpdate->hide();
    layout->addWidget(prbUpdate);

    gridState = Named(new TCheckGrid(this), "gridState");
    gridState->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridState->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridState->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    gridState->horizontalHeader()->setStretchLastSection(true);
    m_grid = TCheckGridRecord<TReportRows>(gridState->gridModel(), &m_rows);
    QList<TCheckGridColumn> columns;
    // Sort kinds by column, in the order of TReportRows::Columns(): the phone as text, the status
    // and message text without case, the two times as dates, speed and price as numbers.
    const std::array<TSortKind, 7> sorts{
        TSortKind::Text,   TSortKind::TextNoCase, TSortKind::Date,      TSortKind::Date,
        TSortKind::Number, TSortKind::Number,     TSortKind::TextNoCase};
    const auto lists = TReportRows::Columns();
    // sorts is indexed for every column, so Columns() must not return more than seven.
    for (size_t c = 0; c < lists.size(); ++c)
        columns.append(m_grid.column(lists[c], QString(), sorts[c]));
    gridState->gridModel()->setColumns(columns, -1);
    layout->addWidget(gridState, 1);

    auto* middle = new QHBoxLayout;
    btSave = Named(new QPushButton(QStringLiteral("Save"), this), "btSave");
    lbErr = Named(new TLinkLabel(QStringLiteral("Error:"), this), "lbErr");
    lbErr->setStyleSheet(QStringLiteral("color: red"));
    lbErr->hide();
    lbClearList = Named(new TLinkLabel(QStringLiteral("Clear list"), this), "lbClearList");
    middle->addWidget(btSave);
    middle->addSpacing(12);
    middle->addWidget(lbErr);
    middle->addStretch();
    middle->addWidget(lbClearList);
    layout->addLayout(middle);

    auto* bottom = new QHBoxLayout;
    btUpdate = Named(new QPushButton(QStringLiteral("Update"), this), "btUpdate");
    btClose = Named(new QPushButton(QStringLiteral("Close"), this), "btClose");
    btClose->setDefault(true);
    lbMoreInfo = Named(new TLinkLabel(QStringLiteral("More Info"), this), "lbMoreInfo");
    bottom->addWidget(lbMoreInfo);
    bottom->addStretch();
    bottom->addWidget(btUpdate);
    bottom->addWidget(btClose);
    layout->addLayout(bottom);

    // Two busy states share the progress bar: one covers the grid and Clear list during a refresh
    // or fill, the other covers Save while a file is written.
    m_listState = std::make_unique<TBusyState>(prbUpdate, QList<QWidget*>{gridState, lbClearList});
    m_saveState = std::make_unique<TBusyState>(prbUpdate, QList<QWidget*>{btSave});
    // One thread: list reads, row building and list writes on the worker never run at the same
    // time.
    m_worker.setMaxThreadCount(1);

    tmAccess = Named(new QTimer(this), "tmAccess");
    // tmAccess ticks every second for the Update countdown; tmCheckInReport fires once after each
    // pause.
    tmAccess->setInterval(1000);
    tmCheckInReport = Named(new QTimer(this), "tmCheckInReport");
    tmCheckInReport->setSingleShot(true);

    connect(btUpdate, &QPushButton::clicked, this, &TwndReport::Update);
    // Close answers Esc as well: a dialog's reject.
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btSave, &QPushButton::clicked, this, &TwndReport::SaveClicked);
    connect(lbClearList, &TLinkLabel::clicked, this, &TwndReport::ClearList);
    connect(lbMoreInfo, &TLinkLabel::clicked, this, &TwndReport::MoreInfo);
    connect(lbErr, &TLinkLabel::clicked, this,
            [this] { Q_EMIT errorHelpRequested(AttachedErrorCode(lbErr)); });
    connect(tmAccess, &QTimer::timeout, this, &TwndReport::AccessTick);
    // The pause timer is armed again as soon as the timed refresh starts, and FillTable rearms it
    // when the refresh ends.
    connect(tmCheckInReport, &QTimer::timeout, this, [this] {
        TimerStop();
        Update();
        TimerStart();
    });

    // Translation comes first so the header and the blank row appear in the current language; the
    // list is then shown as stored, before any refresh.
    TranslateForm(this, Text.name());
    PrepareTable();
    FillTable();
}

TwndReport::~TwndReport() {
    // The worker reads the list, which may go with the window's opener;
    // rows no one will see are not finished.
    m_closing = true;
    // Waits for every queued task, a pending list write included, so none reads the list after the
    // window has gone.
    m_worker.waitForDone();
    TimerStop();
    // Answers still on their way find no window; what they would have
    // changed is asked again next time. What came is written now.
    if (const TListWrite write = TakeListWrite())
        if (const std::function<void()> written = write())
            written();
}

// Runs work on the window's worker thread and queues done with its result onto the application
// object, so done runs on the GUI thread. The QPointer drops the result if the window was deleted
// in between. A shared_ptr holds the result so the queued lambda can be copied and still move it
// out once.
template <typename T>
void TwndReport::OnWorker(std::function<T()> work, std::function<void(T)> done) {
    QPointer<TwndReport> self(this);
    m_worker.start([self, work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<T>(work());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result, done] {
                if (self)
                    done(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

bool TwndReport::IsBusy() const {
    return m_listState->busy();
}

bool TwndReport::IsSaving() const {
    return m_saveState->busy();
}

void TwndReport::UpdateBusy() {
    // The list counts as busy while a refresh or a table fill is in progress; the cursor changes
    // only when this state flips.
    const bool busy = m_refreshing || m_filling;
    if (busy == m_listState->busy())
        return;
    m_listState->Set(busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// Refreshes and arms the pause timer before the modal loop, and disarms the timer once the dialog
// has closed.
int TwndReport::Open() {
    Update();
    TimerStart();
    const int result = exec();
    TimerStop();
    return result;
}

void TwndReport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Widths are set on the first show only, so widths the user has dragged stay for later shows.
    if (m_widthsSet)
        return;
    m_widthsSet = true;
    // Base width 130: Sent and Delivered get 160, Speed 105, Price 85 and Text 200. The time
    // columns may then widen to fit their captions.
    const int w = 130;
    gridState->setColumnWidth(0, w);
    gridState->setColumnWidth(1, w);
    gridState->setColumnWidth(2, w + 30);
    gridState->setColumnWidth(3, w + 30);
    gridState->setColumnWidth(4, w - 25);
    gridState->setColumnWidth(5, w - 45);
    gridState->setColumnWidth(6, w + 70);
    FitTimeColumns();
}

void TwndReport::FitTimeColumns() {
    // Their captions may name a zone.
    gridState->fitColumnToCaption(2);
    gridState->fitColumnToCaption(3);
}

void TwndReport::Update() {
    // A press during a refresh does nothing.
    if (m_refreshing)
        return;
    TimerStop();
    btUpdate->setEnabled(false);
    btUpdate->setToolTip(Msg("btUpdateHint", "Please wait..."));
    // The button stays disabled for kAccessSeconds whatever the refresh takes, its caption
    // counting down from 10.
    nCntTimer = kAccessSeconds;
    btUpdate->setText(UpdateCaption() + QStringLiteral(" (%1)").arg(nCntTimer));
    tmAccess->start();
    callThreadReLoadList();
}

void TwndReport::AccessTick() {
    --nCntTimer;
    // With 10 seconds, the ticks show 9 down to 1, and the tenth tick restores the plain caption
    // and enables the button.
    if (nCntTimer > 0) {
        btUpdate->setText(UpdateCaption() + QStringLiteral(" (%1)").arg(nCntTimer));
        return;
    }
    tmAccess->stop();
    btUpdate->setText(UpdateCaption());
    btUpdate->setToolTip(QString());
    btUpdate->setEnabled(true);
}

void TwndReport::callThreadReLoadList() {
    if (m_refreshing)
        return;
    m_refreshing = true;
    UpdateBusy();
    // Without an account nothing is asked, and the refresh ends by rebuilding the table from the
    // list as it is.
    if (!TServiceSession(strLogin, strPassword).HasAccount()) {
        FinishRefresh();
        return;
    }
    // Only the list pointer and the batch size go to the worker; the destructor's wait keeps the
    // list alive until the read finishes.
    const TListSMSID* list = m_lsSMSID;
    const int perRequest = nIdsPerRequest;
    OnWorker<QList<QStringList>>(
        [list, perRequest] {
            QStringList ids;
            list->List_GetUncheckedID(ids);
            if (!ids.isEmpty())
                list->List_PrepareIndex();
            return TaskInfoBatches(ids, perRequest);
        },
        [this](QList<QStringList> batches) {
            // No unchecked ids means nothing to ask, and the refresh ends at once.
            if (batches.isEmpty()) {
                FinishRefresh();
                return;
            }
            // An error from an earlier refresh is hidden only when there are requests to make.
            HideError();
            m_batches = std::move(batches);
            StartNextBatch();
        });
}

// Batches go one after another, each answer starting the next: at most one
// request and one answer of the refresh are alive at a time.
void TwndReport::StartNextBatch() {
    if (m_batches.isEmpty()) {
        FinishRefresh();
        return;
    }
    const QStringList batch = m_batches.takeFirst();
    // The answer returns to this window, and BatchAnswered starts the next batch from it.
    TServiceSession(strLogin, strPassword)
        .Call<TLstTaskInfo>(this, GetTaskInfoAction(batch),
                            [this](const TResult<TLstTaskInfo>& result) { BatchAnswered(result); });
}

void TwndReport::BatchAnswered(const TResult<TLstTaskInfo>& result) {
    // A key failure drops the waiting batches and ends the refresh. The label shows -2, but its
    // help link carries the answer's own code.
    if (result.keysFailed) {
        m_batches.clear();
        ShowError(-2, QString());
        AttachErrorCode(lbErr, result.code);
        FinishRefresh();
        return;
    }
    if (!result.ok) {
        // Any other failure shows its code, or kUndecodedAnswer when it has none, and the
        // remaining batches still run.
        ShowError(result.code != 0 ? result.code : kUndecodedAnswer, result.serviceText);
    } else {
        TLstTaskInfo info = result.value;
        // Times are shifted into the user's zone before they are stored, so the list holds the
        // times as shown.
        TimeCorrect(info.SentDate);
        TimeCorrect(info.DoneDate);
        for (qsizetype i = 0; i < info.Count(); ++i) {
            const QString id = info.ID[i].trimmed();
            // Ids are looked up trimmed, but an id not yet in the list is added as it came.
            int item = m_lsSMSID->List_GetIndexByID(id);
            if (item < 0)
                item = m_lsSMSID->List_Add(info.ID[i]);
            m_lsSMSID->List_SetPhone(item, info.Phone[i]);
            m_lsSMSID->List_SetSentDate(item, info.SentDate[i]);
            m_lsSMSID->List_SetDoneDate(item, info.DoneDate[i]);
            // Price and currency share one field: "1.20" and "USD" become "1.20 USD"; an empty
            // currency leaves the price alone.
            m_lsSMSID->List_SetPrice(item, info.Currency[i].isEmpty()
                                               ? info.Price[i]
                                               : info.Price[i] + u' ' + info.Currency[i]);
            m_lsSMSID->List_SetStatus(item, info.Status[i]);
        }
        // The list counts as changed once any batch has returned rows; a later failed batch does
        // not undo that.
        m_listChanged = m_listChanged || info.Count() > 0;
    }
    StartNextBatch();
}

void TwndReport::FinishRefresh() {
    // The changed list is handed off for writing, the table is cut to its blank row, and the rows
    // are rebuilt. FillTable(true) is what clears m_refreshing.
    SaveList();
    PrepareTable();
    FillTable(true);
}

TwndReport::TListWrite TwndReport::TakeListWrite() {
    // Without changes or without a saveList callback there is nothing to write, and the flag is
    // reset only when a write is taken.
    if (!m_listChanged || !saveList)
        return {};
    m_listChanged = false;
    return saveList();
}

void TwndReport::SaveList() {
    if (TListWrite write = TakeListWrite())
        // What the opener does with the outcome does not need the window.
        m_worker.start([write = std::move(write)] {
            if (std::function<void()> written = write())
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(written),
                                          Qt::QueuedConnection);
        });
}

void TwndReport::ShowError(int code, const QString& serviceText) {
    // "Nothing to report" (no such messages) is no error to show.
    if (code == kNothingToReport)
        return;
    QString text = FormatLangText(Msg("PhoneBookError", "Error:%d"), {QString::number(code)});
    // A failed request brings no text of the service: the program's own text
    // for the code says what went wrong.
    text += u' ' + (serviceText.isEmpty() ? GetErrorText(code, {}) : serviceText);
    lbErr->setText(text);
    // The label keeps the code, so clicking it asks for help on that code.
    AttachErrorCode(lbErr, code);
    lbErr->show();
}

void TwndReport::HideError() {
    lbErr->hide();
    // Code 0 is attached while no error shows.
    AttachErrorCode(lbErr, 0);
}

void TwndReport::TimeCorrect(QStringList& lsDate) const {
    // Each time is replaced in place: empty for the no-time values, shifted when the zone setting
    // can be read, and otherwise left as it came.
    for (QString& time : lsDate)
        time = ReportTime(time, m_strUserTimeZone);
}

QStringList TwndReport::HeaderCells() const {
    // The Sent and Delivered captions name the zone the times are shown in, read from the same
    // setting TimeCorrect uses.
    const TShownZone zone = ReportZone(m_strUserTimeZone, ComputerZone());
    return {Msg("ColPhone", "To"),
            Msg("ColState", "Status"),
            ZonedCaption(Msg("ColSent", "Sent"), zone),
            ZonedCaption(Msg("ColDone", "Delivered"), zone),
            Msg("ColSpeed", "Speed"),
            Msg("ColPrice", "Price"),
            Msg("ColText", "Text")};
}

void TwndReport::ShowHeader() {
    auto* model = gridState->gridModel();
    const QStringList captions = HeaderCells();
    for (int c = 0; c < captions.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, captions[c], Qt::DisplayRole);
    FitTimeColumns();
}

void TwndReport::PrepareTable() {
    ShowHeader();
    // The grid shows a single blank row while rows are being built.
    TReportRows blank;
    blank.AddRow({});
    m_grid.replace(blank);
}

void TwndReport::FillTable(bool endsRefresh) {
    // Each fill takes a new token. A result whose token is no longer the latest, from an older
    // fill or one that ClearList dropped, is thrown away when it arrives.
    const TLatestOnly::TToken token = m_fillLatest.Next();
    m_filling = true;
    UpdateBusy();
    const TListSMSID* list = m_lsSMSID;
    // closing is taken by reference so the worker sees the destructor set it; the destructor's
    // wait keeps the window alive until the task ends.
    OnWorker<TReportRows>([list, &closing = m_closing] { return ReportRows(*list, closing); },
                          [this, token, endsRefresh](TReportRows rows) {
                              if (!m_fillLatest.IsLatest(token))
                                  return;
                              ShowHeader();
                              m_grid.replace(rows);
                              m_filling = false;
                              // Rows asked for before the refresh ended do not end it.
                              const bool refresh = m_refreshing && endsRefresh;
                              if (refresh)
                                  m_refreshing = false;
                              UpdateBusy();
                              if (!refresh)
                                  return;
                              // The pause timer is rearmed only when a refresh ends, and refreshed
                              // is emitted once the new rows are in the grid.
                              TimerStart();
                              Q_EMIT refreshed();
                          });
}

void TwndReport::TimerStart() {
    // nPause is in minutes, clamped to 1..120: 0 waits one minute and 200 waits two hours.
    tmCheckInReport->start(std::clamp(nPause, 1, 120) * 60000);
}

void TwndReport::TimerStop() {
    tmCheckInReport->stop();
}

void TwndReport::ClearList() {
    if (QMessageBox::question(this, GetWinTitle(),
                              Text("ClearListAsk", "Remove every message from the list? "
                                                   "Their reports cannot be shown again."),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    // Rows on their way show the list as it was.
    m_fillLatest.Drop();
    // The dropped fill never reports back, so its busy flag is cleared here.
    m_filling = false;
    UpdateBusy();
    PrepareTable();
    // The list is emptied after the table is blanked, and the empty list is written through
    // SaveList.
    m_lsSMSID->List_Clear();
    m_listChanged = true;
    SaveList();
}

void TwndReport::MoreInfo() {
    TServiceSession(strLogin, strPassword)
        .LoginLink(this, LangText("url", "urlMoreInfoParam", "sms/stat.php"),
                   [this](const QString& url) { OpenInBrowser(this, QUrl(url), true); });
}

void TwndReport::SaveClicked() {
    const QStringList filters = QtFileFilter(PhoneListSaveFilter()).split(QStringLiteral(";;"));
    // The fourth filter starts selected. The position of the chosen filter, counted from 1, picks
    // the export kind together with the file name.
    QString chosen = filters.value(3);
    const QString name =
        QFileDialog::getSaveFileName(this, GetWinTitle(), QString(), filters.join(";;"), &chosen);
    if (name.isEmpty())
        return;
    // A filter that cannot be found gives -1, which is passed on as 0.
    SaveReportAs(name, int(filters.indexOf(chosen)) + 1);
}

bool TwndReport::SaveReportAs(const QString& fileName, int filterIndex) {
    // One save at a time: a call during a save returns false without asking anything.
    if (IsSaving())
        return false;
    const TExportChoice choice = ChooseExportKind(fileName, filterIndex);
    // An existing file is overwritten only after the user says yes.
    if (QFileInfo::exists(choice.path) &&
        QMessageBox::question(this, GetWinTitle(), FileExistsQuestion(choice.path),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    m_saveState->Set(true);
    struct TSaved {
        bool ok = false;
        TSpreadsheetWrite sheet;
    };
    QPointer<TwndReport> self(this);
    // The lambda holds the TReportTable built at this moment: header, rows and shown order.
    StartLongJob([self, table = Table(), choice] {
        auto saved = std::make_shared<TSaved>();
        switch (choice.kind) {
        case TListKind::Csv:
            saved->ok = WriteReportCsv(table, choice.path);
            break;
        case TListKind::Spreadsheet:
            saved->sheet = WriteReportSheet(table, choice.path);
            break;
        case TListKind::Text:
            saved->ok = WriteReportText(table, choice.path);
            break;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, saved, choice] {
                if (!self)
                    return;
                self->m_saveState->Set(false);
                if (choice.kind == TListKind::Spreadsheet) {
                    TSpreadsheetWrite& result = saved->sheet;
                    ShowWorkbook(result);
                    // For a spreadsheet, success means the Saved outcome; the warning shows for a
                    // failed result or for any error text.
                    saved->ok = result.outcome == TSpreadsheetWrite::Saved;
                    if (!result.Ok() || !result.error.isEmpty())
                        QMessageBox::warning(
                            self, GetWinTitle(),
                            LangText("PhoneBook", "ErrExcel",
                                     "Error opening MS Excel. Check if application is installed."));
                } else if (!saved->ok) {
                    QMessageBox::warning(self, GetWinTitle(),
                                         FormatLangText(LangText("PhoneBook", "ErrWriteFile",
                                                                 "Cannot write the file %s."),
                                                        {QDir::toNativeSeparators(choice.path)}));
                }
                // reportSaved is emitted for every save that ran, whether it worked or failed.
                Q_EMIT self->reportSaved(saved->ok);
            },
            Qt::QueuedConnection);
    });
    return true;
}

TReportTable TwndReport::Table() const {
    TReportTable table{HeaderCells(), m_rows, {}};
    auto* model = gridState->gridModel();
    table.order.reserve(size_t(model->rowCount()));
    for (int row = 0; row < model->rowCount(); ++row) {
        // The blank row of an empty report is not written.
        if (const int record = model->recordAt(row); !m_rows.Phone[record].isEmpty())
            table.order.push_back(record);
    }
    return table;
}
