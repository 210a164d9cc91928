/*
 * Builds the send view's widgets onto the given view and stores each one in its TSendSmsUi member.
 * The top holds a title over two equal columns. On the left are the sender, the message, the
 * preview and a template row; on the right are tabs for typed numbers and address books. Below
 * them come the option tabs and the send line. Each control is named through Named as it is
 * created. The number hints and the result, progress and rest widgets start hidden, so the view
 * decides when they appear. The members have no initial values, so SetupUi must run before any of
 * them is read.
 */
#include "messaging/views/sendsmsui.h"

#include "messaging/phonerules.h"
#include "messaging/textrules.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/previewpanel.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"
#include "widgets/named.h"
#include "widgets/typedfilter.h"
#include "widgets/widgetmarks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Returns the icon as a QLabel*, so the three help icons can be stored in QLabel members.
QLabel* HelpIcon(QWidget* parent, const char* name) {
    return Named(new THelpIcon(parent), name);
}

} // namespace

void TSendSmsUi::SetupUi(QWidget* view) {
    auto* layout = new QVBoxLayout(view);

    lblTitle = Named(new QLabel(QStringLiteral("Send SMS"), view), "lblTitle");
    QFont big = lblTitle->font();
    // The title is 1.6 times the inherited size and bold; a 9 pt font becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    layout->addWidget(lblTitle);

    auto* columns = new QHBoxLayout;
    // With stretch 1, the two columns take all spare height, while the options and the send line
    // keep their natural height.
    layout->addLayout(columns, 1);

    // Left: sender and message.
    auto* left = new QGridLayout;
    // Both columns get stretch 1, so they share the width equally.
    columns->addLayout(left, 1);
    lblFrom = Named(new QLabel(QStringLiteral("Sender:"), view), "lblFrom");
    edtSmsFrom = Named(new QComboBox(view), "edtSmsFrom");
    edtSmsFrom->setEditable(true);
    // Enter in the editable sender box does not add the typed sender to the list.
    edtSmsFrom->setInsertPolicy(QComboBox::NoInsert);
    // Typed characters that IsSenderCharacter rejects are dropped from the sender's line edit.
    DropTypedCharacters(edtSmsFrom->lineEdit(), IsSenderCharacter);
    imgHelp1 = HelpIcon(view, "imgHelp1");
    left->addWidget(lblFrom, 0, 0);
    left->addWidget(edtSmsFrom, 0, 1);
    left->addWidget(imgHelp1, 0, 2);
    lblSmsText = Named(new QLabel(QStringLiteral("SMS text (0/0):"), view), "lblSmsText");
    imgHelp2 = HelpIcon(view, "imgHelp2");
    // The caption spans columns 0 and 1 with its help icon in column 2. The message memo below
    // spans all three columns.
    left->addWidget(lblSmsText, 1, 0, 1, 2);
    left->addWidget(imgHelp2, 1, 2);
    mmMessage = Named(new TMemo(view), "mmMessage");
    mmMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    left->addWidget(mmMessage, 2, 0, 1, 3);
    auto* templates = new QHBoxLayout;
    lblChooseTemplate = Named(new QLabel(QStringLiteral("Template:"), view), "lblChooseTemplate");
    edtChooseTemplate = Named(new QComboBox(view), "edtChooseTemplate");
    edtChooseTemplate->setMinimumContentsLength(16);
    MarkShowsData(edtChooseTemplate);
    lblAddTemplate = Named(new TLinkLabel(QStringLiteral("Save"), view), "lblAddTemplate");
    chbTranslit = Named(new TLinkLabel(QStringLiteral("Transliterate"), view), "chbTranslit");
    templates->addWidget(lblChooseTemplate);
    templates->addWidget(edtChooseTemplate, 1);
    templates->addWidget(lblAddTemplate);
    templates->addSpacing(12);
    templates->addWidget(chbTranslit);
    pnlPreview = new TPreviewPanel(view);
    // The preview is placed in row 3 and the template row in row 4, so the preview sits above the
    // templates whatever order they were made in.
    left->addWidget(pnlPreview, 3, 0, 1, 3);
    left->addLayout(templates, 4, 0, 1, 3);
    chbAddLink = Named(new QCheckBox(QStringLiteral("Add unsubscribe link"), view), "chbAddLink");
    left->addWidget(chbAddLink, 5, 0, 1, 3);
    // Spare space goes to column 1 (the sender box and captions) and to row 2 (the message memo).
    left->setColumnStretch(1, 1);
    left->setRowStretch(2, 1);

    // Right: recipients.
    auto* right = new QGridLayout;
    columns->addLayout(right, 1);
    lblRecipients = Named(new QLabel(QStringLiteral("Recipients:"), view), "lblRecipients");
    imgHelp3 = HelpIcon(view, "imgHelp3");
    lbFromFile = Named(new TLinkLabel(QStringLiteral("From file"), view), "lbFromFile");
    lblClear = Named(new TLinkLabel(QStringLiteral("Clear"), view), "lblClear");
    auto* memoLinks = new QHBoxLayout;
    memoLinks->addWidget(lbFromFile);
    memoLinks->addSpacing(12);
    memoLinks->addWidget(lblClear);
    right->addWidget(lblRecipients, 0, 0);
    right->addWidget(imgHelp3, 0, 1);
    right->addLayout(memoLinks, 0, 2, Qt::AlignRight);
    pcRecipients = Named(new QTabWidget(view), "pcRecipients");
    // Both tabs always show their whole titles.
    pcRecipients->setUsesScrollButtons(false);
    mmManualInput = Named(new TMemo(pcRecipients), "mmManualInput");
    // Keys typed into the number memo are checked by ManualInputKeyAllowed before they go in.
    mmManualInput->keyAllowed = ManualInputKeyAllowed;
    mmManualInput->setGroupPastedNumbers(true);
    mmManualInput->setObjectName(QStringLiteral("mmManualInput"));
    auto* manualPage = Named(new QWidget(pcRecipients), "tsManualInput");
    // Room for numbers; the tabs' titles may ask for more.
    manualPage->setMinimumWidth(250);
    auto* manualLayout = new QVBoxLayout(manualPage);
    manualLayout->addWidget(mmManualInput);
    // Hints on the typed numbers; their texts are made where they are read.
    lblNationalNumbers = Named(new QLabel(manualPage), "lblNationalNumbers");
    lblWriteInternational = Named(new TLinkLabel(QString(), manualPage), "lblWriteInternational");
    lblImpossibleNumbers = Named(new QLabel(manualPage), "lblImpossibleNumbers");
    lblImpossibleNumbers->setStyleSheet(QStringLiteral("color: #d00000;"));
    // Country names come from the locale tables, in English.
    MarkShowsData(lblImpossibleNumbers);
    // The three hints wrap, start hidden and sit under the memo in this order: national,
    // write-international link, impossible. The cast gives the initializer list a single element
    // type.
    for (QLabel* hint :
         {lblNationalNumbers, static_cast<QLabel*>(lblWriteInternational), lblImpossibleNumbers}) {
        hint->setWordWrap(true);
        hint->hide();
        manualLayout->addWidget(hint);
    }
    pcRecipients->addTab(manualPage, QStringLiteral("Phone numbers"));
    auto* booksPage = Named(new QWidget(pcRecipients), "tsAddressBooks");
    vstAddressBooks = Named(new TCheckGrid(booksPage), "vstAddressBooks");
    vstAddressBooks->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(booksPage))->addWidget(vstAddressBooks);
    pcRecipients->addTab(booksPage, QStringLiteral("Address books"));
    // The Recipients label's mnemonic moves the focus to the recipients tabs.
    lblRecipients->setBuddy(pcRecipients);
    right->addWidget(pcRecipients, 1, 0, 1, 3);
    // In the right column, spare width goes to column 2, where the memo links are, and spare
    // height goes to the tabs in row 1.
    right->setColumnStretch(2, 1);
    right->setRowStretch(1, 1);

    // Options.
    pcOptions = Named(new QTabWidget(view), "pcOptions");
    pcOptions->setUsesScrollButtons(false);
    // Screen readers get a name for the options tabs, which have no label of their own.
    pcOptions->setAccessibleName(QStringLiteral("Sending options"));
    auto* schedulePage = Named(new QWidget(pcOptions), "tsMainOptions");
    auto* schedule = new QGridLayout(schedulePage);
    rdbImmediately =
        Named(new QRadioButton(QStringLiteral("Immediately"), schedulePage), "rdbImmediately");
    rdbSendAtTime = Named(new QRadioButton(QStringLiteral("Start sms sending at"), schedulePage),
                          "rdbSendAtTime");
    edtSendAtTime = Named(new QDateEdit(schedulePage), "edtSendAtTime");
    // Date and time use fixed formats whatever the locale. btnSendClick joins the two edits into
    // one local time.
    edtSendAtTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtSendAtTime->setCalendarPopup(true);
    edtSendAtTime->setAccessibleName(QStringLiteral("Sending date"));
    edtSendAtTime2 = Named(new QTimeEdit(schedulePage), "edtSendAtTime2");
    edtSendAtTime2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edtSendAtTime2->setAccessibleName(QStringLiteral("Sending time"));
    edtSendAtTime2->setToolTip(
        QStringLiteral("Windows time zone doesn't coincide with the account time zone settings"));
    auto* lblLifetime =
        Named(new QLabel(QStringLiteral("Lifetime SMS:"), schedulePage), "lblSmsLifetime");
    edtSmsLifetime = Named(new QComboBox(schedulePage), "edtSmsLifetime");
    schedule->addWidget(rdbImmediately, 0, 0, 1, 3);
    schedule->addWidget(rdbSendAtTime, 1, 0);
    schedule->addWidget(edtSendAtTime, 1, 1);
    schedule->addWidget(edtSendAtTime2, 1, 2);
    schedule->addWidget(lblLifetime, 2, 0);
    schedule->addWidget(edtSmsLifetime, 2, 1, 1, 2);
    schedule->setColumnStretch(3, 1);
    pcOptions->addTab(schedulePage, QStringLiteral("Main Options"));
    auto* advancedPage = Named(new QWidget(pcOptions), "tsAdvancedOptions");
    auto* advanced = new QGridLayout(advancedPage);
    chbSendByParts =
        Named(new QCheckBox(QStringLiteral("Send by parts:"), advancedPage), "chbSendByParts");
    edtSmsPerTransaction = Named(new QSpinBox(advancedPage), "edtSmsPerTransaction");
    edtInterval = Named(new QSpinBox(advancedPage), "edtInterval");
    // The range starts at 1, so neither the batch size nor the interval can be zero when
    // btnSendClick reads them as text.
    for (QSpinBox* box : {edtSmsPerTransaction, edtInterval})
        box->setRange(1, 100000);
    chbControlNumber = Named(new QCheckBox(QStringLiteral("Add control number:"), advancedPage),
                             "chbControlNumber");
    edtControlNumber = Named(new QLineEdit(advancedPage), "edtControlNumber");
    // Named by their labels even while their page has not been shown.
    auto* lblSmsPerTransaction = Named(
        new QLabel(QStringLiteral("Sms per transaction"), advancedPage), "lblSmsPerTransaction");
    lblSmsPerTransaction->setBuddy(edtSmsPerTransaction);
    auto* lblInterval =
        Named(new QLabel(QStringLiteral("Interval, minutes"), advancedPage), "lblInterval");
    lblInterval->setBuddy(edtInterval);
    advanced->addWidget(chbSendByParts, 0, 0, 1, 2);
    advanced->addWidget(lblSmsPerTransaction, 1, 0);
    advanced->addWidget(edtSmsPerTransaction, 1, 1);
    advanced->addWidget(lblInterval, 2, 0);
    advanced->addWidget(edtInterval, 2, 1);
    advanced->addWidget(chbControlNumber, 3, 0);
    advanced->addWidget(edtControlNumber, 3, 1);
    advanced->setColumnStretch(2, 1);
    pcOptions->addTab(advancedPage, QStringLiteral("Advanced Options"));
    layout->addWidget(pcOptions);

    auto* bottom = new QHBoxLayout;
    btnSend = Named(new QPushButton(QStringLiteral("Send"), view), "btnSend");
    // A minimum width keeps the Send button from shrinking when the result text beside it grows.
    btnSend->setMinimumWidth(120);
    prbProgress = Named(new TBusyBar(view), "prbProgress");
    // The busy bar and the result, Why? and rest links stay hidden until SetSending, ShowResult or
    // UpdateRestOffer show them.
    prbProgress->hide();
    lblProgress = Named(new QLabel(view), "lblProgress");
    lbSent = Named(new QLabel(view), "lbSent");
    lbSent->hide();
    lbRes = Named(new QLabel(view), "lbRes");
    lbRes->hide();
    lbWhy = Named(new TLinkLabel(QStringLiteral("Why?"), view), "lbWhy");
    lbWhy->hide();
    lblSendRest = Named(new TLinkLabel(QStringLiteral("Send the rest"), view), "lblSendRest");
    lblSendRest->setToolTip(QStringLiteral(
        "Send the books and numbers that did not go out, after checking their price"));
    lblSendRest->hide();
    bottom->addWidget(btnSend);
    bottom->addWidget(prbProgress);
    bottom->addWidget(lblProgress);
    bottom->addWidget(lbSent);
    // The result label has stretch 1 and takes most of the spare width; the trailing stretch keeps
    // the other items packed to the left.
    bottom->addWidget(lbRes, 1);
    bottom->addWidget(lbWhy);
    bottom->addWidget(lblSendRest);
    bottom->addStretch();
    layout->addLayout(bottom);
}
