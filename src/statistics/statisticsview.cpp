/*
 * The statistics view: a list of campaigns fetched from the service a page at a time, narrowed by
 * a period and a sender, with totals, a bar chart and export; double-clicking a campaign opens its
 * per-number delivery details. m_allCampaigns holds every loaded page, lstStatistics the filtered
 * rows the grid shows, and m_totals is recomputed from the shown rows. Each request carries a
 * token from m_listLatest or m_detailsLatest, and an answer whose token is no longer the latest is
 * dropped. The details answer is decoded and counted on a pool thread, and the finished lists are
 * then swapped into the view. Exports copy the shown rows and run while the page is marked busy.
 */
#include "statistics/statisticsview.h"

#include "addressbooks/importpreview/listfiledialog.h"
#include "core/errortexts.h"
#include "core/langtext.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "fileformats/phonelistio.h"
#include "service/actions/api3_addphonetoexceptions.h"
#include "service/actions/api3_deletecampaign.h"
#include "service/actions/api3_getcampaigndeliverystatsgroup.h"
#include "service/actions/api3_getcampaignlist.h"
#include "service/decoders.h"
#include "service/money.h"
#include "statistics/deliverycharts.h"
#include "statistics/statisticsexport.h"
#include "statistics/statisticsrules.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <utility>

namespace {

// Every Lang(key, default) lookup in this file reads the "Statistics" section.
const TLangSection Lang("Statistics");
// Campaigns asked for per request; fFrom moves by this much, and the chart shows at most this many
// rows.
constexpr int kPage = 50;
// Timer interval in milliseconds; Countdown adds this to its counter on each tick.
constexpr int kTick = 1000;
// How long an "Update" link stays disabled after a load: ten ticks.
constexpr int kLockMs = 10000;

// The summary rows: key, default header.
constexpr const char* kDetails[8][2] = {{"Details0", "Task name:"},  {"Details1", "Task status:"},
                                        {"Details2", "Sender:"},     {"Details3", "SMS text:"},
                                        {"Details4", "Start time:"}, {"Details5", "Total cost:"},
                                        {"column04", "Sent"},        {"column05", "Delivered"}};

// Both "Update" links use the address book's caption.
QString UpdateText() {
    return LangText("AddressBook", "lblUpdate", "Update");
}

// The countdown of an "Update" link after a load.
void Countdown(TLinkLabel* link, int& elapsed) {
    // The counter keeps growing after the lock ends, because Start compares iTimerUpdate with the
    // reload pause.
    elapsed += kTick;
    // Ticks 1 to 10 (elapsed 1000 to 10000) land here and disable the link.
    if (elapsed <= kLockMs) {
        link->setEnabled(false);
        // Whole seconds left: at elapsed 3000 this shows "Update(7)", and at 10000 it shows
        // "Update(0)".
        link->setText(UpdateText() + u'(' + QString::number((kLockMs - elapsed) / 1000) + u')');
    } else if (elapsed < 3 * kTick + kLockMs) {
        // Only the ticks at 11000 and 12000 reach this branch; later ticks change nothing, so the
        // link is left as a busy state sets it.
        link->setEnabled(true);
        link->setText(UpdateText());
    }
}

// Price and currency code joined by a space, then formatted. The Cost column, the summary and the
// export all use this, so they show the same text.
QString Cost(const TLstStatistics& list, qsizetype i) {
    return FormatPrice(list.Price.at(i) + u' ' + list.Currency.at(i));
}

} // namespace

// The grid records start without a model because the grids exist only after SetupUi; they are
// rebuilt right after it.
TfrmStatistics::TfrmStatistics(QWidget* parent)
    : TEmbeddedView(parent), m_campaigns(nullptr, &lstStatistics),
      m_numbers(nullptr, &lstStatistics2) {
    setObjectName(QStringLiteral("frmStatistics"));
    SetupUi(this);
    m_campaigns = TCheckGridRecord<TLstStatistics>(vstStatistics->gridModel(), &lstStatistics);
    m_numbers = TCheckGridRecord<TLstStatistics2>(vstStatistics2->gridModel(), &lstStatistics2);
    connect(pnlError, &TStatusLine::helpRequested, this, &TfrmStatistics::helpRequested);
    // Both busy states share one progress bar. Each disables only its own page's widgets, and its
    // busy() guards that page's actions.
    m_listState = std::make_unique<TBusyState>(
        prbProgress, QList<QWidget*>{lblTitle, lblHeader, vstStatistics, pnlTopMain, pnlBottom});
    m_detailsState = std::make_unique<TBusyState>(
        prbProgress, QList<QWidget*>{lblTitle, lblHeader, vstStatistics2, edtSearch,
                                     lblReturnToList, pnlTop, pnlBottom2});

    // Both grids share one context menu, and each shows only the items that fit its page.
    for (TCheckGrid* grid : {vstStatistics, vstStatistics2}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The first click on a column sorts it descending.
        grid->gridModel()->setFirstSortOrder(Qt::DescendingOrder);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& pos) {
            // The actions need a focused record and a selected row.
            const bool row = grid->focusedRecord() >= 0 && grid->selectionModel()->hasSelection();
            const bool details = grid == vstStatistics2;
            mnuRemove->setVisible(!details);
            // Removing is refused while a list page is loading, since the record index could
            // change under it.
            mnuRemove->setEnabled(row && !m_listState->busy());
            // Removing a scheduled campaign cancels it: the item says so.
            const int record = vstStatistics->focusedRecord();
            // The record is read from the list grid. For the details grid an empty status is
            // passed instead.
            mnuRemove->setText(RemoveCampaignMenuText(
                record >= 0 && !details ? lstStatistics.Status.value(record) : QString()));
            mnuReturn->setVisible(details);
            mnuAddToExceptions->setVisible(details);
            // Adding to exceptions is refused while the details are loading or exporting.
            mnuAddToExceptions->setEnabled(row && !m_detailsState->busy());
            pmStatistics->popup(grid->viewport()->mapToGlobal(pos));
        });
        // A change in checked rows alters the footer's checked part and the exceptions button.
        connect(grid->gridModel(), &TCheckGridModel::countsChanged, this,
                &TfrmStatistics::UpdateFooter);
    }
    // Both timers tick once a second and drive the countdowns of their "Update" links.
    tmUpdate->setInterval(kTick);
    tmUpdate2->setInterval(kTick);

    connect(tmUpdate, &QTimer::timeout, this, &TfrmStatistics::TickList);
    connect(tmUpdate2, &QTimer::timeout, this, &TfrmStatistics::TickDetails);
    // ClearList takes a new token first, so a page answer already on its way cannot fill the
    // restarted list.
    connect(lblUpdate, &TLinkLabel::clicked, this, [this] {
        ClearList();
        callCampaignList();
    });
    // "Show more" appends the next page to the loaded campaigns.
    connect(lblShowMore, &TLinkLabel::clicked, this, [this] {
        fFrom += kPage;
        callCampaignList();
    });
    // activated fires only on a user's choice, so setting the index in code does not filter.
    connect(cmbPeriod, &QComboBox::activated, this, &TfrmStatistics::PeriodChosen);
    for (QDateEdit* edit : {edtFrom, edtTo}) {
        // A typed date counts once it is whole (Enter or leaving the field),
        // as one picked in the pop-up does at once.
        edit->setKeyboardTracking(false);
        // ApplyFilter returns early when the filter has not changed, so a date reported by both
        // signals filters once.
        connect(edit, &QDateEdit::dateChanged, this, &TfrmStatistics::ApplyFilter);
        connect(edit, &QDateEdit::editingFinished, this, &TfrmStatistics::ApplyFilter);
    }
    connect(cmbSender, &QComboBox::activated, this, &TfrmStatistics::ApplyFilter);
    // A sender typed by hand counts on Enter or when the field loses focus.
    connect(cmbSender->lineEdit(), &QLineEdit::editingFinished, this, &TfrmStatistics::ApplyFilter);
    connect(vstStatistics, &QAbstractItemView::doubleClicked, this, &TfrmStatistics::OpenCampaign);
    // Reloads the same campaign (m_listCampaign) and restarts its countdown once the answer is
    // shown.
    connect(lblUpdate2, &TLinkLabel::clicked, this, [this] {
        m_numbers.clear();
        tmUpdate2->stop();
        callDeliveryStats();
    });
    connect(lblReturnToList, &TLinkLabel::clicked, this, &TfrmStatistics::ReturnToList);
    connect(mnuReturn, &QAction::triggered, this, &TfrmStatistics::ReturnToList);
    connect(mnuRemove, &QAction::triggered, this, &TfrmStatistics::RemoveCampaign);
    // The button adds every checked number; the menu item adds only the focused one.
    connect(btnAddToExceptions, &TLinkLabel::clicked, this, [this] { AddToExceptions(false); });
    connect(mnuAddToExceptions, &QAction::triggered, this, [this] { AddToExceptions(true); });
    connect(edtSearch, &QLineEdit::textChanged, this, &TfrmStatistics::SearchChanged);
    connect(lblSave, &TLinkLabel::clicked, this, &TfrmStatistics::Save);
    connect(lblSave2, &TLinkLabel::clicked, this, &TfrmStatistics::Save);

    // Translate builds the columns; list mode then sets the header text and footer.
    Translate();
    ShowListMode();
}

TfrmStatistics::~TfrmStatistics() {
    // A field losing the focus as the view goes would filter a list half gone.
    for (QObject* field : {static_cast<QObject*>(edtFrom), static_cast<QObject*>(edtTo),
                           static_cast<QObject*>(cmbSender->lineEdit())})
        disconnect(field, nullptr, this, nullptr);
}

// Page 0 of pgMain is the campaign list and page 1 is a campaign's details.
bool TfrmStatistics::InDetails() const {
    return pgMain->currentIndex() == 1;
}

// The first call creates the columns and their widths. Later calls, after a language change, only
// rename the headers, which keeps the sort and the widths.
void TfrmStatistics::Translate() {
    TranslateForm(this, Lang.name());
    QList<TCheckGridColumn> columns{
        m_campaigns.column(&TLstStatistics::Taskname, Lang("column00", "Recipients")),
        m_campaigns.column(&TLstStatistics::Body, Lang("column01", "Text")),
        m_campaigns.column(&TLstStatistics::SentDate, Lang("column02", "Date"), TSortKind::Date),
        m_campaigns.column(&TLstStatistics::From, Lang("column03", "Sender ID")),
        m_campaigns.column(&TLstStatistics::Sent, Lang("column04", "Sent"), TSortKind::Number),
        m_campaigns.column(&TLstStatistics::Delivered, Lang("column05", "Delivered"),
                           TSortKind::Number),
        {Lang("column06", "Cost"), nullptr, [this](int r) { return Cost(lstStatistics, r); },
         TSortKind::Number, false},
        m_campaigns.column(&TLstStatistics::Status, Lang("column07", "Status"))};
    // Columns are set once: setColumns drops the sort, so a re-shown view keeps it.
    if (vstStatistics->gridModel()->columnCount() == 0) {
        // The captions' order here fixes the column indices used below: Date is 2 in the list, and
        // the times are 1 and 2 in the details.
        vstStatistics->gridModel()->setColumns(columns, -1);
        vstStatistics2->gridModel()->setColumns(
            {m_numbers.column(&TLstStatistics2::Phone, Lang("column10", "Phone")),
             m_numbers.column(&TLstStatistics2::SentDate, Lang("column11", "Start time"),
                              TSortKind::Date),
             m_numbers.column(&TLstStatistics2::DoneDate, Lang("column12", "Delivery time"),
                              TSortKind::Date),
             m_numbers.column(&TLstStatistics2::Status, Lang("column13", "Status")),
             m_numbers.column(&TLstStatistics2::Speed, Lang("column14", "Delivery speed, sec"),
                              TSortKind::Number)},
            0);
        // Dates and phones shown whole.
        const int date =
            fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16;
        // Wide enough for a full "yyyy-MM-dd HH:mm:ss" time plus a margin.
        vstStatistics->setColumnWidth(2, date);
        vstStatistics2->setColumnWidth(
            0, fontMetrics().horizontalAdvance(QStringLiteral("+000000000000000")) + 32);
        vstStatistics2->setColumnWidth(1, date);
        vstStatistics2->setColumnWidth(2, date);
    } else {
        // Header positions follow the columns list, which gives the list the same captions as the
        // first build.
        for (int c = 0; c < columns.size(); ++c)
            vstStatistics->gridModel()->setHeaderData(c, Qt::Horizontal, columns.at(c).caption,
                                                      Qt::DisplayRole);
        // Same keys and defaults as the details columns built above, so a renamed header matches
        // its first caption.
        const char* keys[5][2] = {{"column10", "Phone"},
                                  {"column11", "Start time"},
                                  {"column12", "Delivery time"},
                                  {"column13", "Status"},
                                  {"column14", "Delivery speed, sec"}};
        for (int c = 0; c < 5; ++c)
            vstStatistics2->gridModel()->setHeaderData(
                c, Qt::Horizontal, Lang(keys[c][0], keys[c][1]), Qt::DisplayRole);
    }
    // The eight summary captions in kDetails order, the same order OpenCampaign fills their values
    // in.
    for (int r = 0; r < 8; ++r)
        vstDetails->item(r, 0)->setText(Lang(kDetails[r][0], kDetails[r][1]));
    // Runs after the plain captions, so the headers and the summary row that carry a zone get the
    // zoned text instead.
    UpdateZoneCaptions();
    const char* periods[4][2] = {{"PeriodAll", "All time"},
                                 {"PeriodThisMonth", "This month"},
                                 {"PeriodLastMonth", "Last month"},
                                 {"PeriodCustom", "Custom"}};
    // The items follow TPeriod's order, since PeriodChosen casts the index straight to TPeriod.
    for (int i = 0; i < 4; ++i)
        cmbPeriod->setItemText(i, Lang(periods[i][0], periods[i][1]));
    // Rebuilds the sender list so its first entry carries the translated "All senders".
    RefreshSenders();
    edtSearch->setPlaceholderText(LangText("messages", "edtSearch", "Phone search"));
}

// m_listZone is taken when a page arrives and m_detailsZone when details are decoded, so each
// caption names the zone its times were shown in.
void TfrmStatistics::UpdateZoneCaptions() {
    // A column naming its zone is widened to show the name.
    const auto caption = [](TCheckGrid* grid, int column, const QString& text) {
        grid->gridModel()->setHeaderData(column, Qt::Horizontal, text, Qt::DisplayRole);
        grid->fitColumnToCaption(column);
    };
    caption(vstStatistics, 2, ZonedCaption(Lang("column02", "Date"), m_listZone));
    caption(vstStatistics2, 1, ZonedCaption(Lang("column11", "Start time"), m_detailsZone));
    caption(vstStatistics2, 2, ZonedCaption(Lang("column12", "Delivery time"), m_detailsZone));
    // The summary's start time comes from the campaign list.
    vstDetails->item(4, 0)->setText(ZonedCaption(Lang("Details4", "Start time:"), m_listZone));
}

// The footer is recomputed because it reports whichever page is current.
void TfrmStatistics::ShowListMode() {
    pgMain->setCurrentIndex(0);
    lblHeader->setText(Lang("lblHeader", "This section gives you an overview of your messaging "
                                         "history. Double-click any line to see the phone "
                                         "numbers the sms mailout was sent to"));
    UpdateFooter();
}

// The footer switches to the campaign's numbers and its delivered count.
void TfrmStatistics::ShowDetailsMode() {
    pgMain->setCurrentIndex(1);
    lblHeader->setText(Lang("lblHeader2", "Here you can see details of your sms mailout. Click "
                                          "“Return” to go back to the list of your sms "
                                          "campaigns"));
    UpdateFooter();
}

// Re-shown views keep their loaded list unless it is empty, stale or marked changed.
void TfrmStatistics::Start() {
    Translate();
    ShowListMode();
    // iTimerUpdate grows by 1000 each tick, so with iPause 5 a list is reused until 300000 ms (300
    // ticks) after its last load.
    if (!lstStatistics.IsEmpty() && iTimerUpdate < Settings().iPause * 60000 &&
        !m_campaignsChanged.IsSet())
        return;
    // The changed flag is taken only after the reload has been asked for.
    ClearList();
    callCampaignList();
    m_campaignsChanged.Take();
}

// Resets paging, the countdown and the loaded campaigns, then shows the empty list and an empty
// sender list.
void TfrmStatistics::ClearList(bool) {
    fFrom = 0;
    fTotal = 0;
    // An answer to a request from before the clear must not fill the new list.
    m_listToken = m_listLatest.Next();
    // The stale request's answer will be ignored, so its busy state is cleared here.
    SetListBusy(false);
    lblUpdate->setEnabled(false);
    lblShowMore->hide();
    tmUpdate->stop();
    iTimerUpdate = 0;
    iTimerUpdate2 = 0;
    m_allCampaigns.Clear();
    ShowCampaigns();
    RefreshSenders();
}

// Busy disables "Update"; only the countdown enables it again.
void TfrmStatistics::SetListBusy(bool busy) {
    m_listState->Set(busy);
    if (busy)
        lblUpdate->setEnabled(false);
}

// Once idle, "Add to exceptions" needs at least one checked number.
void TfrmStatistics::SetDetailsBusy(bool busy) {
    m_detailsState->Set(busy);
    if (!busy)
        btnAddToExceptions->setEnabled(vstStatistics2->gridModel()->checkedCount() > 0);
}

// --- campaign list ----------------------------------------------------------------

void TfrmStatistics::callCampaignList() {
    // Without an account nothing is requested and the busy state is left as it was.
    if (!Session().HasAccount())
        return;
    SetListBusy(true);
    Session().Call<TCampaignPage>(
        this, GetCampaignListAction(fFrom, kPage),
        [this, token = m_listToken](const TResult<TCampaignPage>& result) {
            respCampaignList(result, token);
        });
}

void TfrmStatistics::respCampaignList(const TResult<TCampaignPage>& result,
                                      TLatestOnly::TToken token) {
    // Stale answers change nothing, including the busy state that ClearList already reset.
    if (!m_listLatest.IsLatest(token))
        return;
    if (result.ok) {
        // The total comes from each answer, so paging follows the service's latest count.
        fTotal = result.value.total;
        m_listZone = ShownAccountZone();
        UpdateZoneCaptions();
        // The page joins every loaded campaign, and ShowCampaigns filters the whole set again.
        m_allCampaigns.AppendRows(result.value.campaigns);
        ShowCampaigns();
        RefreshSenders();
        // The filter may want older campaigns: the next page comes first.
        if (NeedMorePages()) {
            fFrom += kPage;
            callCampaignList();
            return;
        }
    }
    // While a filter is set, the pages it needs are loaded on their own.
    lblShowMore->setVisible(fFrom + kPage < fTotal && !m_filter.Active());
    SetListBusy(false);
    iTimerUpdate = 0;
    tmUpdate->start();
    UpdateListChart();
    UpdateFooter();
    pnlError->ShowCode(result.code, result.serviceText);
    // A campaign requested through ShowCampaign during the load opens now that the list is idle.
    OpenDueCampaign();
    Q_EMIT listLoaded();
}

void TfrmStatistics::TickList() {
    Countdown(lblUpdate, iTimerUpdate);
}

void TfrmStatistics::TickDetails() {
    Countdown(lblUpdate2, iTimerUpdate2);
}

// Removes the focused campaign from the service after asking the user.
void TfrmStatistics::RemoveCampaign() {
    const int record = vstStatistics->focusedRecord();
    if (!Session().HasAccount() || record < 0 || m_listState->busy())
        return;
    // Id and texts are read before the modal question, while the record index is still valid.
    const QString id = lstStatistics.ID.at(record);
    const QString question =
        RemoveCampaignQuestion(lstStatistics.Taskname.at(record), lstStatistics.Status.at(record));
    if (QMessageBox::question(this, GetWinTitle(), question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    // The list may have been reloaded while the question was open.
    if (m_listState->busy() || !lstStatistics.ID.contains(id))
        return;
    SetListBusy(true);
    // The token ties the answer to this list; after a reload the answer only updates the busy
    // state.
    Session().Call<bool>(this, DeleteCampaignAction(id),
                         [this, id, token = m_listToken](const TResult<bool>& result) {
                             SetListBusy(false);
                             if (!m_listLatest.IsLatest(token))
                                 return;
                             pnlError->ShowCode(result.code, result.serviceText);
                             if (result.ok)
                                 CampaignRemoved(id);
                         });
}

// Drops a campaign from both the shown and the loaded lists, then recomputes totals, chart and
// footer.
void TfrmStatistics::CampaignRemoved(const QString& id) {
    // The row is found again by its id: the list may have been re-sorted.
    const int row = int(lstStatistics.ID.indexOf(id));
    if (row >= 0)
        m_campaigns.removeRecords({row});
    if (const qsizetype loaded = m_allCampaigns.ID.indexOf(id); loaded >= 0)
        m_allCampaigns.DeleteRow(loaded);
    // The total never drops below zero.
    fTotal = std::max(0, fTotal - 1);
    // Totals come from the shown rows, as ShowCampaigns makes them.
    m_totals = CampaignTotals(lstStatistics);
    UpdateListChart();
    UpdateFooter();
}

// The chart takes the grid's rows in their current sort, at most kPage of them.
void TfrmStatistics::UpdateListChart() {
    QStringList names, dates;
    QList<qint64> sent, delivered;
    TCheckGridModel* model = vstStatistics->gridModel();
    for (int row = 0; row < model->rowCount() && row < kPage; ++row) {
        const int r = model->recordAt(row);
        names.append(lstStatistics.Taskname.at(r));
        dates.append(lstStatistics.SentDate.at(r));
        // CampaignCount also reads a quoted number like "\"4\"", and anything that is no number
        // counts as 0.
        sent.append(CampaignCount(lstStatistics.Sent.at(r)));
        delivered.append(CampaignCount(lstStatistics.Delivered.at(r)));
    }
    chtCampaigns->ShowCampaigns(names, dates, sent, delivered);
}

// Fills the date fields for a preset period and allows editing only for Custom.
void TfrmStatistics::PeriodChosen(int index) {
    const auto period = TPeriod(index);
    if (period != TPeriod::Custom) {
        // AccountToday uses the account's zone, so "this month" matches the dates shown.
        const QDate today = AccountToday();
        const auto [from, to] = PeriodDays(period, today);
        // Both days first, then one filter.
        const QSignalBlocker blockFrom(edtFrom);
        const QSignalBlocker blockTo(edtTo);
        // All has invalid days, so both fields show today; Custom keeps whatever days were there.
        edtFrom->setDate(from.isValid() ? from : today);
        edtTo->setDate(to.isValid() ? to : today);
    }
    edtFrom->setEnabled(period == TPeriod::Custom);
    edtTo->setEnabled(period == TPeriod::Custom);
    // Called once after both days are set, so the filter runs a single time.
    ApplyFilter();
}

// Builds the filter from the period, the dates and the sender, and shows the list again if it
// changed.
void TfrmStatistics::ApplyFilter() {
    TCampaignFilter filter;
    const bool all = TPeriod(cmbPeriod->currentIndex()) == TPeriod::All;
    // A start after the end is no period: the list keeps the last one shown
    // until one of the days is put right (read the other way round, it would
    // show days the user did not ask for).
    const bool reversed = !all && edtFrom->date() > edtTo->date();
    lblPeriodError->setText(
        reversed ? Lang("lblPeriodError",
                        "The start is after the end: put one of the days right. The list "
                        "still shows the period before.")
                 : QString());
    lblPeriodError->setVisible(reversed);
    if (reversed) {
        filter.from = m_filter.from;
        filter.to = m_filter.to;
    } else if (!all) {
        filter.from = edtFrom->date();
        filter.to = edtTo->date();
    }
    // The first entry stands for every sender.
    const QString sender = cmbSender->currentText().trimmed();
    // The combo's first entry means no sender filter; any other text, typed or chosen, filters by
    // it.
    if (sender != cmbSender->itemText(0))
        filter.sender = sender;
    // An unchanged filter does nothing, so repeated signals cost nothing.
    if (filter.from == m_filter.from && filter.to == m_filter.to &&
        filter.sender == m_filter.sender)
        return;
    m_filter = filter;
    ShowCampaigns();
    // The answer to that page runs NeedMorePages with the new filter.
    if (m_listState->busy())
        return; // the page on its way goes on loading what the filter wants
    // Older pages are fetched only while they could still hold matching campaigns.
    if (NeedMorePages()) {
        fFrom += kPage;
        callCampaignList();
    }
    // "Show more" stays hidden while a filter is active, since its pages load on their own.
    lblShowMore->setVisible(fFrom + kPage < fTotal && !m_filter.Active());
}

// With fFrom 50, fTotal 80 and a period starting 1 January, a loaded oldest campaign from February
// wants more, while one from December stops the paging.
bool TfrmStatistics::NeedMorePages() const {
    return fFrom + kPage < fTotal && FilterWantsMore(m_allCampaigns, m_filter);
}

// Shows the filtered copy, or every loaded campaign when no filter is set.
void TfrmStatistics::ShowCampaigns() {
    TLstStatistics shown =
        m_filter.Active() ? FilterCampaigns(m_allCampaigns, m_filter) : m_allCampaigns;
    // Totals follow the rows shown, so the footer and exports agree with the grid.
    m_totals = CampaignTotals(shown);
    // A new list drops the sort: it is applied again.
    TCheckGridModel* model = vstStatistics->gridModel();
    // The sort is read before replace drops it, then applied again to the new rows.
    const int column = model->sortColumn();
    const Qt::SortOrder order = model->sortOrder();
    m_campaigns.replace(shown);
    if (column >= 0)
        model->sort(column, order);
    UpdateListChart();
    UpdateFooter();
}

// Lists each sender once, ignoring case: "ABC" then "abc" keeps only "ABC", the first spelling
// seen.
void TfrmStatistics::RefreshSenders() {
    QStringList senders;
    QSet<QString> seen;
    for (const QString& from : std::as_const(m_allCampaigns.From))
        if (!from.isEmpty() && !seen.contains(from.toLower())) {
            seen.insert(from.toLower());
            senders.append(from);
        }
    senders.sort(Qt::CaseInsensitive);
    const QString all = Lang("SenderAll", "All senders");
    // Blocked so the rebuild does not run ApplyFilter.
    const QSignalBlocker block(cmbSender);
    // The filter's sender is read before clear() and put back as the edit text, so a typed sender
    // survives.
    const QString current = m_filter.sender;
    cmbSender->clear();
    cmbSender->addItem(all);
    cmbSender->addItems(senders);
    if (current.isEmpty())
        cmbSender->setCurrentIndex(0);
    else
        cmbSender->setEditText(current);
}

// --- details ---------------------------------------------------------------------

void TfrmStatistics::ShowCampaign(const QString& id) {
    // Remembers the id, then opens it now or after the list finishes loading.
    m_campaignDue = id;
    OpenDueCampaign();
}

void TfrmStatistics::OpenDueCampaign() {
    if (m_campaignDue.isEmpty() || m_listState->busy())
        return;
    // The due id is cleared before the lookup, so it is tried only once; if it is not among the
    // shown rows it is dropped.
    const qsizetype record = lstStatistics.ID.indexOf(std::exchange(m_campaignDue, {}));
    if (record < 0)
        return;
    vstStatistics->setFocusedRecord(int(record));
    OpenCampaign();
}

// Fills the summary from the focused campaign, clears the previous details and asks for this
// campaign's numbers.
void TfrmStatistics::OpenCampaign() {
    const int record = vstStatistics->focusedRecord();
    if (record < 0 || m_listState->busy())
        return;
    edtSearch->clear();
    // The values follow kDetails' row order; row 5 uses the same Cost text as the grid.
    const QString values[8] = {
        lstStatistics.Taskname.at(record), lstStatistics.Status.at(record),
        lstStatistics.From.at(record),     lstStatistics.Body.at(record),
        lstStatistics.SentDate.at(record), Cost(lstStatistics, record),
        lstStatistics.Sent.at(record),     lstStatistics.Delivered.at(record)};
    for (int r = 0; r < 8; ++r)
        vstDetails->item(r, 1)->setText(values[r]);
    vstDetails->resizeColumnToContents(0);
    ShowDetailsMode();
    // The details request names only this campaign's id, and an "Update" in details reloads it.
    m_listCampaign = {lstStatistics.ID.at(record)};
    m_numbers.clear();
    m_delivered = 0;
    chtDelivery->Clear();
    tmUpdate2->stop();
    iTimerUpdate2 = 0;
    callDeliveryStats();
}

void TfrmStatistics::callDeliveryStats() {
    // Every request takes a new token, so reloading or opening another campaign makes older
    // answers stale.
    const TLatestOnly::TToken token = m_detailsLatest.Next();
    SetDetailsBusy(true);
    // The bytes come undecoded: the decoding and the counts made from the list
    // share one pool thread below.
    Session().Send(this, GetCampaignDeliveryStatsGroupAction(m_listCampaign).form,
                   [this, token](const TResult<QByteArray>& result) {
                       // On failure the decoder gets the error code as decimal text instead of an
                       // answer.
                       respDeliveryStats(result.ok ? result.value : QByteArray::number(result.code),
                                         token);
                   });
}

void TfrmStatistics::respDeliveryStats(const QByteArray& answer, TLatestOnly::TToken token) {
    // Stale answers are dropped before decoding, and checked again when decoding ends.
    if (!m_detailsLatest.IsLatest(token))
        return;
    // A campaign of a million numbers takes seconds to decode: a pool thread
    // does it, and the view only swaps the finished lists in.
    struct TDecoded {
        TLstStatistics2 list;
        TAnswer result;
        qint64 delivered = 0;
        TDeliveryTotals totals;
        QList<QPointF> overTime;
    };
    // The decoder turns the times into the account's zone as it is now.
    m_detailsZone = ShownAccountZone();
    // Soon the only copy: freed before the columns made from it grow.
    auto bytes = std::make_shared<QByteArray>(answer);
    // The work function uses only its own data (the bytes and a new TDecoded); the second function
    // applies the result on the view.
    RunLongJob(
        this,
        [bytes] {
            auto decoded = std::make_shared<TDecoded>();
            decoded->result = ParseDeliveryStats(*bytes, decoded->list);
            *bytes = QByteArray();
            FillDeliverySpeeds(decoded->list);
            decoded->totals = CountDeliveryStatuses(decoded->list);
            // The footer's delivered count comes from the same status totals the chart shows.
            decoded->delivered = decoded->totals.count[dkDelivered];
            decoded->overTime = DeliveredOverTime(decoded->list);
            return decoded;
        },
        [this, token](const std::shared_ptr<TDecoded>& decoded) {
            // The user may have reloaded or opened another campaign while decoding ran.
            if (!m_detailsLatest.IsLatest(token))
                return;
            UpdateZoneCaptions();
            chtDelivery->ShowDelivery(decoded->totals, decoded->overTime);
            ShowDeliveryStats(decoded->list, decoded->delivered);
            // A successful parse shows code 0.
            pnlError->ShowCode(decoded->result.ok ? 0 : decoded->result.code, decoded->result.text);
        });
}

// Swaps in the decoded numbers, ends the busy state and restarts the details countdown.
void TfrmStatistics::ShowDeliveryStats(TLstStatistics2& list, qint64 delivered) {
    m_delivered = delivered;
    m_numbers.replace(list);
    SetDetailsBusy(false);
    iTimerUpdate2 = 0;
    tmUpdate2->start();
    UpdateFooter();
    Q_EMIT detailsLoaded();
}

void TfrmStatistics::ReturnToList() {
    ShowListMode();
}

// Typing "+1 234-567" keeps only the digits "1234567"; a blank text is kept and trims to no
// filter.
void TfrmStatistics::SearchChanged(const QString& text) {
    const QString reduced = ReducePhoneSearch(text);
    if (reduced != text) {
        // Blocked so setting the reduced text does not call this method again; the cursor goes to
        // the end.
        const QSignalBlocker block(edtSearch);
        edtSearch->setText(reduced);
        edtSearch->setCursorPosition(int(reduced.size()));
    }
    // The search filters the phone column only.
    vstStatistics2->gridModel()->setFilter(reduced.trimmed(), {0});
}

// With focusedOnly the focused number becomes the only checked row, and it stays checked
// afterwards.
void TfrmStatistics::AddToExceptions(bool focusedOnly) {
    TCheckGridModel* model = vstStatistics2->gridModel();
    if (focusedOnly) {
        const int record = vstStatistics2->focusedRecord();
        if (record < 0)
            return;
        model->setAllChecked(false, false);
        model->setChecked(record, true);
    }
    // The checked numbers form a queue that callAddException works through.
    m_slPhonesForAdd = m_numbers.checkedValues(&TLstStatistics2::Phone);
    if (m_slPhonesForAdd.isEmpty() || !Session().HasAccount())
        return;
    SetDetailsBusy(true);
    // The counters start over; only the first failure's code and text are kept.
    m_addExceptionCode = 0;
    m_addExceptionText.clear();
    m_addedToExceptions = 0;
    callAddException();
}

// Sends one number at a time; an empty queue ends the run and reports.
void TfrmStatistics::callAddException() {
    if (m_slPhonesForAdd.isEmpty()) {
        SetDetailsBusy(false);
        // Other views learn that the exceptions changed, even when nothing was added.
        Account().Changed(TAccount::TData::Exceptions);
        UpdateFooter();
        // A number that was not added: the list does not show it, the line does;
        // else the line says how many went in.
        if (m_addExceptionCode != 0)
            pnlError->ShowCode(m_addExceptionCode, m_addExceptionText);
        else
            pnlError->ShowNotice(
                LangString(QStringLiteral("PhoneList"), QStringLiteral("AddedToExceptions"),
                           QStringLiteral("Added to exceptions: %d"))
                    .replace(QStringLiteral("%d"), QString::number(m_addedToExceptions)));
        return;
    }
    // Each answer, whatever it says, sends the next number.
    Session().Call<QString>(
        this, AddPhoneToExceptionsAction({}, m_slPhonesForAdd.first(), m_sReasonForAdd),
        [this](const TResult<QString>& result) {
            m_addedToExceptions += result.ok ? 1 : 0;
            if (!result.ok && m_addExceptionCode == 0) {
                // A failure without a code gets kNewIdMissingCode, so a nonzero code always marks
                // a failure.
                m_addExceptionCode = result.code != 0 ? result.code : kNewIdMissingCode;
                m_addExceptionText = result.serviceText;
            }
            // The number is removed only after its answer, so the queue's head is always the one
            // in flight.
            m_slPhonesForAdd.removeFirst();
            callAddException();
        });
}

// --- footer ----------------------------------------------------------------------

void TfrmStatistics::UpdateFooter() {
    // Details report all numbers loaded and the delivered count; the list reports the shown
    // campaigns' totals.
    QString text;
    if (InDetails()) {
        text = DeliveryFooter(lstStatistics2.Count(), m_delivered);
    } else {
        text = CampaignListFooter(m_totals);
    }
    // The checked part counts the details grid's checks in both modes.
    const int checked = vstStatistics2->gridModel()->checkedCount();
    if (checked > 0)
        text += CheckedFooter(checked);
    lblFooter->setText(text);
    btnAddToExceptions->setEnabled(checked > 0 && !m_detailsState->busy());
}

// --- export ----------------------------------------------------------------------

TStatisticsTable TfrmStatistics::ListTable() const {
    TStatisticsTable table;
    table.sheet = QStringLiteral("Statistics");
    const TCheckGridModel* model = vstStatistics->gridModel();
    for (int c = 0; c < model->columnCount(); ++c)
        table.header.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    std::vector<int> order;
    for (int row = 0; row < model->rowCount(); ++row)
        order.push_back(model->recordAt(row));
    table.rows = qsizetype(order.size());
    // The list and the order are captured by value, so the export does not depend on later changes
    // to the view.
    table.row = [list = lstStatistics, order = std::move(order)](qsizetype r) {
        const int i = order[size_t(r)];
        return QStringList{list.Taskname.at(i), list.Body.at(i),  list.SentDate.at(i),
                           list.From.at(i),     list.Sent.at(i),  list.Delivered.at(i),
                           Cost(list, i),       list.Status.at(i)};
    };
    // Totals of the shown campaigns, with the filter named in the sheet.
    table.totalsRow = CampaignTotalsRow(m_totals, m_filter);
    table.totals = CampaignTotalsSheet(m_totals, m_filter);
    return table;
}

// The summary's eight caption and value pairs come first, then the numbers in the grid's order.
TStatisticsTable TfrmStatistics::DetailsTable() const {
    TStatisticsTable table;
    table.sheet = QStringLiteral("Sms");
    for (int r = 0; r < 8; ++r)
        table.summary.append({vstDetails->item(r, 0)->text(), vstDetails->item(r, 1)->text()});
    const TCheckGridModel* model = vstStatistics2->gridModel();
    for (int c = 0; c < model->columnCount(); ++c)
        table.header.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    std::vector<int> order;
    // Reserved because a campaign may hold a million numbers.
    order.reserve(size_t(model->rowCount()));
    for (int row = 0; row < model->rowCount(); ++row)
        order.push_back(model->recordAt(row));
    table.rows = qsizetype(order.size());
    table.row = [list = lstStatistics2, order = std::move(order)](qsizetype r) {
        const int i = order[size_t(r)];
        return QStringList{list.Phone.at(i), list.SentDate.at(i), list.DoneDate.at(i),
                           list.Status.at(i), list.Speed.at(i)};
    };
    return table;
}

// Asks for a file and format, confirms overwriting, then exports the current page.
void TfrmStatistics::Save() {
    const bool details = InDetails();
    // Refused while the current page is loading or already exporting.
    if (details ? m_detailsState->busy() : m_listState->busy())
        return;
    // The first kind is chosen: a name without extension is written as text.
    const TListFileChoice file = AskSaveListFile(this, GetWinTitle(), 1);
    if (file.path.isEmpty())
        return;
    // The export kind and final path come from the chosen name and filter index.
    const TExportChoice choice = ChooseExportKind(file.path, file.filterIndex);
    if (QFileInfo::exists(choice.path) &&
        QMessageBox::question(this, GetWinTitle(), FileExistsQuestion(choice.path),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    SaveTo(choice.kind, choice.path);
}

// Exports the current page's table to path in the given kind.
void TfrmStatistics::SaveTo(TListKind kind, const QString& path) {
    const bool details = InDetails();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Copying the rows can take a while for large lists, hence the busy cursor.
    TStatisticsTable table = details ? DetailsTable() : ListTable();
    QApplication::restoreOverrideCursor();
    // The page stays busy until the export ends, so no reload or second export can start.
    if (details)
        SetDetailsBusy(true);
    else
        SetListBusy(true);
    // When the export ends, the busy state is cleared, any error is shown and the outcome is
    // emitted.
    StartStatisticsExport(this, kind, path, std::move(table),
                          [this, details](TStatisticsExport result) {
                              if (details)
                                  SetDetailsBusy(false);
                              else
                                  SetListBusy(false);
                              if (!result.error.isEmpty())
                                  QMessageBox::warning(this, GetWinTitle(), result.error);
                              Q_EMIT exportFinished(result.ok);
                          });
}
