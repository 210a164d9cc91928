/*
 * Builds the Statistics view's widgets into a given widget, in a vertical stack: a title, a
 * wrapping header, a busy bar, a two-page stacked area, then a status line and a footer. Page 0 of
 * the stacked area holds the campaign list: a grid of filters, a check grid with a chart beneath
 * it in a vertical splitter, and a bar with "Save" and "Show more". Page 1 holds one campaign: a
 * fixed two-column table, a search bar, a second check grid and chart, and a bar with "Add to
 * exceptions" and "Save". It also creates a context menu with three actions and two timers, none
 * of them started here.
 */
#include "statistics/statisticsviewui.h"

#include "statistics/deliverycharts.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"
#include "widgets/named.h"
#include "widgets/statusline.h"
#include "widgets/viewtitle.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A link label with UTF-8 text, parented to the given widget and passed through Named with the
// given name.
TLinkLabel* Link(const char* text, const char* name, QWidget* parent) {
    return Named(new TLinkLabel(QString::fromUtf8(text), parent), name);
}

// An empty named panel with a margin-free horizontal layout; callers add widgets through layout()
// and cast it back to QHBoxLayout for addStretch, which holds only because the layout made here is
// that type.
QWidget* Bar(const char* name, QWidget* parent) {
    auto* bar = Named(new QWidget(parent), name);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    return bar;
}

} // namespace

// Creates the layout on view itself, so view must not already have one; Qt refuses a second layout
// on a widget.
void TStatisticsViewUi::SetupUi(QWidget* view) {
    auto* layout = new QVBoxLayout(view);

    lblTitle = ViewTitle(QStringLiteral("Statistics"), view);
    layout->addWidget(lblTitle);
    lblHeader = Named(new QLabel(view), "lblHeader");
    lblHeader->setWordWrap(true);
    layout->addWidget(lblHeader);
    prbProgress = Named(new TBusyBar(view), "prbProgress");
    layout->addWidget(prbProgress);

    pgMain = Named(new QStackedWidget(view), "pgMain");
    // Stretch 1 gives the stacked pages all the height the fixed rows above and below leave over.
    layout->addWidget(pgMain, 1);

    // --- list mode
    auto* listPage = Named(new QWidget(pgMain), "pnlList");
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    // Two rows: "Update" and the sender, then the period and its days.
    pnlTopMain = Named(new QWidget(listPage), "pnlTopMain");
    auto* top = new QGridLayout(pnlTopMain);
    top->setContentsMargins(0, 0, 0, 0);
    lblUpdate = Link("Update", "lblUpdate", pnlTopMain);
    lblPeriod = Named(new QLabel(QStringLiteral("Period:"), pnlTopMain), "lblPeriod");
    cmbPeriod = Named(new QComboBox(pnlTopMain), "cmbPeriod");
    // Item positions are fixed: 0 "All time", 1 "This month", 2 "Last month", 3 "Custom".
    cmbPeriod->addItems({QStringLiteral("All time"), QStringLiteral("This month"),
                         QStringLiteral("Last month"), QStringLiteral("Custom")});
    edtFrom = Named(new QDateEdit(pnlTopMain), "edtFrom");
    edtTo = Named(new QDateEdit(pnlTopMain), "edtTo");
    // Both date edits start at today's date and disabled; nothing in this method enables them.
    for (QDateEdit* edit : {edtFrom, edtTo}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setDate(QDate::currentDate());
        edit->setEnabled(false);
    }
    lblSender = Named(new QLabel(QStringLiteral("Sender:"), pnlTopMain), "lblSender");
    cmbSender = Named(new QComboBox(pnlTopMain), "cmbSender");
    // Editable with NoInsert, so text typed into the sender box is not added to the list as a new
    // item.
    cmbSender->setEditable(true);
    cmbSender->setInsertPolicy(QComboBox::NoInsert);
    cmbSender->setMinimumContentsLength(8);
    auto* days = new QHBoxLayout;
    days->addWidget(cmbPeriod);
    days->addWidget(edtFrom);
    days->addWidget(new QLabel(QStringLiteral("\u2013"), pnlTopMain));
    days->addWidget(edtTo);
    // A start after the end is refused, and said so beside the days.
    lblPeriodError = Named(new QLabel(pnlTopMain), "lblPeriodError");
    lblPeriodError->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblPeriodError->setWordWrap(true);
    lblPeriodError->hide();
    days->addWidget(lblPeriodError, 1);
    days->addStretch();
    // Row 0: "Update" across columns 0–1, the sender label and box in columns 2–3. Row 1: the
    // period label in column 0, the days row across columns 1–3; column 1 takes any spare width.
    top->addWidget(lblUpdate, 0, 0, 1, 2);
    top->addWidget(lblSender, 0, 2, Qt::AlignRight);
    top->addWidget(cmbSender, 0, 3);
    top->addWidget(lblPeriod, 1, 0);
    top->addLayout(days, 1, 1, 1, 3);
    top->setColumnStretch(1, 1);
    listLayout->addWidget(pnlTopMain);
    auto* listSplit = new QSplitter(Qt::Vertical, listPage);
    vstStatistics = Named(new TCheckGrid(listSplit), "vstStatistics");
    chtCampaigns = Named(new TDeliveryCharts(listSplit), "chtCampaigns");
    listSplit->addWidget(vstStatistics);
    listSplit->addWidget(chtCampaigns);
    // Equal stretch factors split the splitter's extra height evenly between the grid and the
    // chart.
    listSplit->setStretchFactor(0, 1);
    listSplit->setStretchFactor(1, 1);
    listLayout->addWidget(listSplit, 1);
    pnlBottom = Bar("pnlBottom", listPage);
    lblSave = Link("Save", "lblSave", pnlBottom);
    lblShowMore = Link("Show more", "lblShowMore", pnlBottom);
    // "Show more" starts hidden; the stretch before it pushes it to the right end of the bar.
    lblShowMore->hide();
    pnlBottom->layout()->addWidget(lblSave);
    static_cast<QHBoxLayout*>(pnlBottom->layout())->addStretch();
    pnlBottom->layout()->addWidget(lblShowMore);
    listLayout->addWidget(pnlBottom);
    pgMain->addWidget(listPage);

    // --- details mode
    auto* detailsPage = Named(new QWidget(pgMain), "pnlDetails");
    auto* detailsLayout = new QVBoxLayout(detailsPage);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    // Eight rows and two columns, fixed in size; every cell gets an item below, so item(r, c)
    // never returns null for later text updates.
    vstDetails = Named(new QTableWidget(8, 2, detailsPage), "vstDetails");
    vstDetails->setAccessibleName(QStringLiteral("Campaign details"));
    vstDetails->horizontalHeader()->hide();
    vstDetails->verticalHeader()->hide();
    vstDetails->horizontalHeader()->setStretchLastSection(true);
    vstDetails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstDetails->setWordWrap(true);
    // Rows fit their text (the message may take several lines), and the table
    // takes the height of its rows, leaving the rest to the numbers.
    vstDetails->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A minimum section size of 1 lets short rows shrink to their text instead of Qt's default
    // minimum height.
    vstDetails->verticalHeader()->setMinimumSectionSize(1);
    vstDetails->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    vstDetails->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // With scroll bars off, AdjustToContents and a Maximum vertical policy, the table grows to
    // show every row and never exceeds that height.
    vstDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vstDetails->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 2; ++c)
            vstDetails->setItem(r, c, new QTableWidgetItem);
    detailsLayout->addWidget(vstDetails);
    pnlTop = Bar("pnlTop", detailsPage);
    edtSearch = Named(new QLineEdit(pnlTop), "edtSearch");
    edtSearch->setClearButtonEnabled(true);
    lblUpdate2 = Link("Update", "lblUpdate2", pnlTop);
    lblReturnToList = Link("Return", "lblReturnToList", pnlTop);
    pnlTop->layout()->addWidget(edtSearch);
    pnlTop->layout()->addWidget(lblUpdate2);
    static_cast<QHBoxLayout*>(pnlTop->layout())->addStretch();
    pnlTop->layout()->addWidget(lblReturnToList);
    detailsLayout->addWidget(pnlTop);
    auto* detailsSplit = new QSplitter(Qt::Vertical, detailsPage);
    vstStatistics2 = Named(new TCheckGrid(detailsSplit), "vstStatistics2");
    vstStatistics2->setAccessibleName(QStringLiteral("Messages of the campaign"));
    chtDelivery = Named(new TDeliveryCharts(detailsSplit), "chtDelivery");
    detailsSplit->addWidget(vstStatistics2);
    detailsSplit->addWidget(chtDelivery);
    detailsSplit->setStretchFactor(0, 1);
    detailsSplit->setStretchFactor(1, 1);
    detailsLayout->addWidget(detailsSplit, 1);
    pnlBottom2 = Bar("pnlBottom2", detailsPage);
    btnAddToExceptions = Link("Add to exceptions", "btnAddToExceptions", pnlBottom2);
    // The exceptions link starts disabled; nothing here enables it.
    btnAddToExceptions->setEnabled(false);
    lblSave2 = Link("Save", "lblSave2", pnlBottom2);
    pnlBottom2->layout()->addWidget(btnAddToExceptions);
    static_cast<QHBoxLayout*>(pnlBottom2->layout())->addStretch();
    pnlBottom2->layout()->addWidget(lblSave2);
    detailsLayout->addWidget(pnlBottom2);
    // Added second, so the details page is index 1 of pgMain and the list page is index 0.
    pgMain->addWidget(detailsPage);

    // The status line and footer sit outside pgMain, so they stay visible on both pages.
    pnlError = new TStatusLine(view);
    layout->addWidget(pnlError);
    lblFooter = Named(new QLabel(view), "lblFooter");
    layout->addWidget(lblFooter);

    // The menu is parented to view but not attached to any widget here; it has three actions.
    pmStatistics = Named(new QMenu(view), "pmStatistics");
    mnuRemove =
        Named(pmStatistics->addAction(QStringLiteral("Remove from statistics")), "mnuRemove");
    mnuReturn = Named(pmStatistics->addAction(QStringLiteral("Return to list")), "mnuReturn");
    mnuAddToExceptions =
        Named(pmStatistics->addAction(QStringLiteral("Add to exceptions")), "mnuAddToExceptions");
    // Both timers are parented to view, with no interval set and not started.
    tmUpdate = Named(new QTimer(view), "tmUpdate");
    tmUpdate2 = Named(new QTimer(view), "tmUpdate2");
}
