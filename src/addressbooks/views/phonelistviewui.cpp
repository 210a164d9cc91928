/*
 * Builds the phone list view's widgets and keeps three of its displays current: the grid's
 * columns, the search filter and the footer. SetupUi puts the title, the link row with the search
 * box, the check grid bound to lstPhones through m_rows, the number-hint line and the grid frame
 * with its buttons into one vertical layout, then adds the edit menu. ApplyColumns rebuilds the
 * columns from m_extra whenever the further columns change and then runs the search again.
 * FooterText counts the rows still shown and, as it does so, turns the checked-row buttons on or
 * off.
 */
#include "addressbooks/views/phonelistview.h"

#include "widgets/named.h"
#include "widgets/numberhintline.h"

#include "addressbooks/bookstore.h"
#include "addressbooks/views/bookviewkit.h"
#include "core/veluralng.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridrecord.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/widgetmarks.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

// The phone list view's controls, their layout and what they show; the view's
// steps are in phonelistview.cpp.

namespace {
// Section and key are taken as Latin-1 and the default text as UTF-8, so a default may hold
// non-ASCII text.
QString L(const char* section, const char* key, const char* def) {
    return LangString(QString::fromLatin1(section), QString::fromLatin1(key),
                      QString::fromUtf8(def));
}
} // namespace

void TfrmPhoneList::SetupUi() {
    setObjectName(QStringLiteral("frmPhoneList"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = Named(new QLabel(QStringLiteral("Address Book"), this), "lblTitle");
    QFont big = lblTitle->font();
    // The title font is scaled rather than set to a fixed size, so a 9 pt system font becomes 14.4
    // pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    // Ends with the book's name.
    MarkShowsData(lblTitle);
    layout->addWidget(lblTitle);

    pnlTop = Named(new QWidget(this), "pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    lblByOnePhone = Named(new TLinkLabel(QStringLiteral("Add"), pnlTop), "lblByOnePhone");
    lblByOnePhone->setToolTip(QStringLiteral("Add phones"));
    lblReturnToList = Named(new TLinkLabel(QStringLiteral("Return"), pnlTop), "lblReturnToList");
    lblExport = Named(new TLinkLabel(QStringLiteral("Export"), pnlTop), "lblExport");
    lblExport->setToolTip(QStringLiteral("Export the phones to a file"));
    lblUpdate = Named(new TLinkLabel(QStringLiteral("Update"), pnlTop), "lblUpdate");
    lblUpdate->hide(); // the view reloads whenever it is shown
    // The search box must exist before ApplyColumns runs below, because ApplyColumns ends by
    // reading its text.
    edtSearch = Named(new QLineEdit(pnlTop), "edtSearch");
    edtSearch->setClearButtonEnabled(true);
    top->addWidget(lblByOnePhone);
    top->addSpacing(16);
    top->addWidget(lblReturnToList);
    top->addSpacing(16);
    top->addWidget(lblExport);
    top->addStretch();
    top->addWidget(lblUpdate);
    top->addWidget(edtSearch);
    layout->addWidget(pnlTop);

    vstPhones = Named(new TCheckGrid(this), "vstPhones");
    // m_rows must be made before ApplyColumns, which asks it for the phone and name columns.
    m_rows = std::make_unique<TCheckGridRecord<TPhoneList>>(vstPhones->gridModel(), &lstPhones);
    ApplyColumns();
    // A record whose Status is "1" is drawn in red; an empty QVariant leaves every other record in
    // the grid's default colour.
    vstPhones->gridModel()->setRowForeground([this](int record) -> QVariant {
        if (lstPhones.Status.at(record) == QStringLiteral("1"))
            return QColor(Qt::red);
        return {};
    });
    vstPhones->setColumnWidth(0, 160);
    vstPhones->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(vstPhones, 1);
    pnlNumberHints = new TNumberHintLine(this);
    layout->addWidget(pnlNumberHints);

    pnlBulk = Named(new TBulkRunner(this), "pnlBulk");
    const TGridFrame frame = AddGridFrame(this, layout, pnlBulk);
    prbProgress = frame.bar;
    pnlError = frame.status;
    connect(pnlError, &TStatusLine::helpRequested, this, &TfrmPhoneList::helpRequested);
    pnlBottom = frame.bottom;
    lblFooter = frame.footer;
    btnRemove = Named(new QPushButton(QStringLiteral("Remove"), pnlBottom), "btnRemove");
    btnRemove->setToolTip(QStringLiteral("Remove checked phones"));
    btnAddToExceptions = Named(new QPushButton(QStringLiteral("Add to exceptions"), pnlBottom),
                               "btnAddToExceptions");
    btnAddToExceptions->setToolTip(QStringLiteral("Add checked to exceptions"));
    mnuSendSms = Named(new TLinkLabel(QStringLiteral("Send sms"), pnlBottom), "mnuSendSms");
    mnuSendSms->setToolTip(QStringLiteral("Send sms on checked phones"));
    frame.AddButtons({btnRemove, btnAddToExceptions, mnuSendSms});
    m_busy =
        std::make_unique<TBusyState>(prbProgress, QList<QWidget*>{pnlTop, vstPhones, pnlBottom});

    pmEditPhone = Named(new QMenu(this), "pmEditPhone");
    mnuAdd = Named(pmEditPhone->addAction(QStringLiteral("Add phone")), "mnuAdd");
    mnuAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    mnuChange = Named(pmEditPhone->addAction(QStringLiteral("Change phone")), "mnuChange");
    mnuChange->setShortcut(QKeySequence(Qt::Key_F2));
    mnuRemove = Named(pmEditPhone->addAction(QStringLiteral("Remove phone")), "mnuRemove");
    mnuRemove->setShortcut(QKeySequence(Qt::Key_Delete));
    pmEditPhone->addSeparator();
    mnuReturnToList = Named(pmEditPhone->addAction(QStringLiteral("Return to address book list")),
                            "mnuReturnToList");
    // With WidgetShortcut, Insert, F2 and Delete fire only while the grid has focus, so pressing
    // Delete in the search box never removes a phone.
    for (QAction* action : {mnuAdd, mnuChange, mnuRemove}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        vstPhones->addAction(action);
    }
}

void TfrmPhoneList::ApplyColumns() {
    QList<TCheckGridColumn> columns{
        m_rows->column(&TPhoneList::Phones, L("PhoneList", "column0", "Phone"), TSortKind::Text,
                       true),
        m_rows->column(&TPhoneList::Names, L("PhoneList", "column1", "Name"), TSortKind::Text,
                       true)};
    // After phone (0) and name (1), further column c takes its caption from index c+2, so the
    // first further column uses index 2.
    for (size_t c = 0; c < m_extra.size(); ++c)
        columns.append({VariableColumnCaption(int(c) + 2), &m_extra[c], {}, TSortKind::Text, true});
    vstPhones->gridModel()->setColumns(columns, 0);
    // Records how many further columns the grid now shows.
    m_shownColumns = m_extra.size();
    auto* header = vstPhones->horizontalHeader();
    header->resizeSection(0, 160);
    // Sections 1 up to the one before last get 160 pixels and the last one stretches; with two
    // further columns (four in all), sections 0 to 2 are fixed and section 3 fills the rest.
    for (int c = 1; c + 1 < int(columns.size()); ++c)
        header->resizeSection(c, 160);
    // New columns show every record: the search applies anew.
    Search(edtSearch->text());
}

void TfrmPhoneList::Search(const QString& text) {
    const QString digits = SearchDigits(text);
    // When the box holds more than the search digits, it is rewritten with signals blocked so that
    // Search is not entered again, and the cursor goes to the end.
    if (digits != text) {
        const QSignalBlocker block(edtSearch);
        edtSearch->setText(digits);
        edtSearch->setCursorPosition(int(digits.size()));
    }
    // The trimmed digits filter on column 0, the phone, only.
    vstPhones->gridModel()->setFilter(digits.trimmed(), {0});
}

QString TfrmPhoneList::FooterText() const {
    const TCheckGridModel* model = vstPhones->gridModel();
    const bool any = model->checkedCount() > 0;
    // The buttons that act on checked rows are disabled while nothing is checked; this const
    // method is where that happens.
    btnRemove->setEnabled(any);
    btnAddToExceptions->setEnabled(any);
    mnuSendSms->setEnabled(any);
    // Gone rows are left out of the total, so 10 records with 3 gone read "Total 7".
    QString text = L("messages", "lblTotal", "Total") + u' ' +
                   QString::number(lstPhones.Count() - model->goneCount());
    // The exceptions count is added only when it is positive.
    if (m_exceptions > 0)
        text += QStringLiteral(", ") + L("messages", "lblExceptions", "exceptions") + u' ' +
                QString::number(m_exceptions);
    if (any)
        text += QStringLiteral(", ") + L("messages", "lblChecked", "checked") + u' ' +
                QString::number(model->checkedCount());
    return text;
}
