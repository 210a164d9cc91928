/*
 * Builds the window's controls from top to bottom: the book drop-down with its links and hint
 * icon, a busy bar hidden at first, the row grid with the number-hint line under it, the row links
 * with the checked count, the error line, and the three buttons. Row actions are attached to the
 * grid with shortcuts and a right-click menu; the two column actions are only created here.
 * ApplyColumns points the grid's columns at the lists in m_cols, so the grid reads and writes the
 * rows in place.
 */
#include "addressbooks/phonebook/phonebookwindow.h"

#include "widgets/named.h"
#include "widgets/numberhintline.h"

#include "addressbooks/bookstore.h"
#include "core/langtext.h"
#include "core/veluralng.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/widgetmarks.h"
#include "widgets/windowplace.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// The phone book window's controls, their layout and its grid's columns; the
// window's steps are in phonebookwindow.cpp.

namespace {

const QString kMessages = QStringLiteral("messages");

const TLangSection BookText("PhoneBook");
const TLangSection MessageText("messages");

} // namespace

void TfPhoneBook::SetupUi() {
    setWindowTitle(QStringLiteral("Phone book"));
    resize(760, 520);
    KeepWindowPlace(this, QStringLiteral("PhoneBook"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    cbList = Named(new QComboBox(this), "cbList");
    cbList->setMinimumWidth(240);
    MarkShowsData(cbList);
    lbAddBook = Named(new TLinkLabel(QStringLiteral("New book"), this), "lbAddBook");
    lbRenameBook = Named(new TLinkLabel(QStringLiteral("Rename book"), this), "lbRenameBook");
    lbDelBook = Named(new TLinkLabel(QStringLiteral("Delete book"), this), "lbDelBook");
    top->addWidget(cbList);
    top->addSpacing(8);
    top->addWidget(lbAddBook);
    top->addSpacing(8);
    top->addWidget(lbRenameBook);
    top->addSpacing(8);
    top->addWidget(lbDelBook);
    top->addStretch();
    imgTab = Named(new QLabel(this), "imgTab");
    imgTab->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    imgTab->setToolTip(LangString(kMessages, QStringLiteral("imgTabHint"),
                                  QStringLiteral("Phone is %1%\nName is %2%\nand others.")));
    top->addWidget(imgTab);
    layout->addLayout(top);

    prbProgress = Named(new TBusyBar(this), "prbProgress");
    prbProgress->hide();
    layout->addWidget(prbProgress);

    vstPhoneBook = Named(new TCheckGrid(this), "vstPhoneBook");
    // Whole rows are selected, several at once with Shift or Ctrl. Editing starts with a double
    // click, a click on a row that is already selected, or the platform's edit key.
    vstPhoneBook->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstPhoneBook->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstPhoneBook->setEditTriggers(QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::SelectedClicked |
                                  QAbstractItemView::EditKeyPressed);
    vstPhoneBook->horizontalHeader()->setStretchLastSection(true);
    // With a custom menu policy the header emits customContextMenuRequested instead of showing a
    // menu of its own.
    vstPhoneBook->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Stretch factor 1 gives the grid all the spare height.
    layout->addWidget(vstPhoneBook, 1);
    pnlNumberHints = new TNumberHintLine(this);
    layout->addWidget(pnlNumberHints);

    auto* links = new QHBoxLayout;
    lbAddPhone = Named(new TLinkLabel(QStringLiteral("Add a phone number"), this), "lbAddPhone");
    lbDel = Named(new TLinkLabel(QStringLiteral("Delete checked"), this), "lbDel");
    lbSend = Named(new QLabel(QStringLiteral("0/0"), this), "lbSend");
    links->addWidget(lbAddPhone);
    links->addSpacing(12);
    links->addWidget(lbDel);
    links->addStretch();
    links->addWidget(lbSend);
    layout->addLayout(links);

    pnlError = new TStatusLine(this, QStringLiteral("lbMore"));
    layout->addWidget(pnlError);

    auto* buttons = new QHBoxLayout;
    btLoad = Named(new QPushButton(QStringLiteral("Import"), this), "btLoad");
    btSave = Named(new QPushButton(QStringLiteral("Export"), this), "btSave");
    btToSending = Named(new QPushButton(QStringLiteral("To sending"), this), "btToSending");
    // As the default button, it is pressed by Enter.
    btToSending->setDefault(true);
    buttons->addWidget(btLoad);
    buttons->addWidget(btSave);
    buttons->addStretch();
    buttons->addWidget(btToSending);
    layout->addLayout(buttons);

    acAddPhone = Named(new QAction(QStringLiteral("Add"), this), "acAddPhone");
    acAddPhone->setShortcut(Qt::Key_Insert);
    acDel = Named(new QAction(QStringLiteral("Delete"), this), "acDel");
    acDel->setShortcut(Qt::Key_Delete);
    acEdit = Named(new QAction(QStringLiteral("Edit"), this), "acEdit");
    acEdit->setShortcut(Qt::Key_F2);
    for (QAction* action : {acAddPhone, acDel, acEdit}) {
        // These shortcuts act only while focus is in the grid, so Delete or Insert typed elsewhere
        // does not delete or add rows.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        vstPhoneBook->addAction(action);
    }
    // A right-click on the grid lists the three row actions.
    vstPhoneBook->setContextMenuPolicy(Qt::ActionsContextMenu);
    acAddCol = Named(new QAction(QStringLiteral("Add"), this), "acAddCol");
    acDelCol = Named(new QAction(QStringLiteral("Delete"), this), "acDelCol");
}

void TfPhoneBook::ApplyColumns() {
    QList<TCheckGridColumn> columns;
    // Column 0 is the phone and column 1 the name; each later column gets
    // VariableColumnCaption(c). For example, four lists give Phone, Name, and the captions for 2
    // and 3.
    for (size_t c = 0; c < m_cols.size(); ++c) {
        const QString caption = c == 0   ? BookText("colPhone", "Phone")
                                : c == 1 ? BookText("colName", "Name")
                                         : VariableColumnCaption(int(c));
        // Each column points at its own list in m_cols and sorts as text that ignores case.
        columns.append({caption, &m_cols[c], {}, TSortKind::TextNoCase, true});
    }
    auto* model = vstPhoneBook->gridModel();
    model->setColumns(columns, 0);
    auto* header = vstPhoneBook->horizontalHeader();
    header->setMinimumSectionSize(40);
    // A phone width of 0 means the main window kept none, so the phone column gets 150 pixels and
    // every other column gets 160.
    header->resizeSection(0, m_iWidthPhoneCol > 0 ? m_iWidthPhoneCol : 150);
    for (int c = 1; c < int(m_cols.size()); ++c)
        header->resizeSection(c, 160);
}
