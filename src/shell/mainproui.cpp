/*
 * Builds the Pro window's widget tree and stores each widget the window later drives in a member
 * of TMainProUi. The central widget is a splitter. On its left is a column holding four navigation
 * groups, then the account panel, the error panel, and a help link at the bottom. On its right is
 * a stacked widget for the embedded views. Each widget is created with a parent inside this tree,
 * so Qt's parent chain owns and deletes it; the members are plain pointers into that tree.
 */
#include "shell/mainproui.h"

#include "shell/navigation.h"
#include "widgets/elidedlabel.h"
#include "widgets/linklabel.h"
#include "widgets/named.h"
#include "widgets/widgetmarks.h"

#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A value of the account panel: a long login ends in "…" rather than
// widening the column past its maximum.
QLabel* ValueLabel(const char* name, QWidget* parent) {
    auto* label = new TElidedLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void SetTextColor(QLabel* label, const QColor& color) {
    // Works on a copy of the label's palette and changes only the WindowText role, so the label
    // keeps every other colour it already had.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

void TMainProUi::SetupUi(QMainWindow* window) {
    auto* splitter = new QSplitter(window);
    splitter->setObjectName(QStringLiteral("splitter"));
    // Neither side can be dragged down to zero width, so the navigation column and the views both
    // stay visible.
    splitter->setChildrenCollapsible(false);
    window->setCentralWidget(splitter);

    pnlLeft = new QWidget(splitter);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    // Together with the 235-wide spacer below, the column keeps a width between its layout's
    // minimum and 450.
    pnlLeft->setMaximumWidth(450);
    auto* left = new QVBoxLayout(pnlLeft);
    left->setSpacing(6);
    // At least 235 wide, and wider where a language's captions need it: the
    // column's minimum is its layout's.
    left->addSpacerItem(new QSpacerItem(235, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));

    pnlBilling = new TNavGroup("pnlBilling", "lblBillingTitle", "imgBilling", "Billing", pnlLeft);
    lblBilling2 = new TNavEntry("lblBilling2", "Add funds", pnlBilling);
    lblBilling3 = new TNavEntry("lblBilling3", "Rates", pnlBilling);
    pnlBilling->AddEntry(lblBilling2, "imgBillingBul2");
    pnlBilling->AddEntry(lblBilling3, "imgBillingBul3");

    pnlMenu = new TNavGroup("pnlMenu", "lblMenuTitle", "imgMenu", "Menu", pnlLeft);
    lblSendSms = new TNavEntry("lblSendSms", "Send sms", pnlMenu);
    // The object names here ("lblMenu2" to "lblMenu6") differ from the member names, so any lookup
    // by object name has to use the string given here.
    lblTemplates = new TNavEntry("lblMenu2", "SMS Templates", pnlMenu);
    lblAddressBook = new TNavEntry("lblMenu3", "Address Book", pnlMenu);
    lblSenderIds = new TNavEntry("lblMenu4", "Registered Sender IDs", pnlMenu);
    lblExceptions = new TNavEntry("lblExceptions", "Exceptions", pnlMenu);
    lblStatistics = new TNavEntry("lblMenu6", "Statistics", pnlMenu);
    pnlMenu->AddEntry(lblSendSms, "imgMenuBul1");
    pnlMenu->AddEntry(lblTemplates, "imgMenuBul2");
    pnlMenu->AddEntry(lblAddressBook, "imgMenuBul3");
    pnlMenu->AddEntry(lblSenderIds, "imgMenuBul4");
    pnlMenu->AddEntry(lblExceptions, "imgMenuBul5");
    pnlMenu->AddEntry(lblStatistics, "imgMenuBul6");

    pnlSettings =
        new TNavGroup("pnlSettings", "lblSettingsTitle", "imgSettings", "Settings", pnlLeft);
    lblSettings2 = new TNavEntry("lblSettings2", "Settings", pnlSettings);
    pnlSettings->AddEntry(lblSettings2, "imgSettings2");

    // About and Quit where a user looks for them: no desktop here is sure to
    // have a window menu or a tray.
    pnlProgram = new TNavGroup("pnlProgram", "lblProgramTitle", "imgProgram", "Program", pnlLeft);
    lblAbout = new TNavEntry("lblAbout", "About", pnlProgram);
    lblQuit = new TNavEntry("lblQuit", "Quit", pnlProgram);
    pnlProgram->AddEntry(lblAbout, "imgAbout");
    pnlProgram->AddEntry(lblQuit, "imgQuit");

    // Every bullet folds the Menu group, as users of the program know it.
    for (TNavGroup* group : {pnlBilling, pnlMenu, pnlSettings, pnlProgram}) {
        QObject::connect(group, &TNavGroup::bulletClicked, pnlMenu, &TNavGroup::Toggle);
        left->addWidget(group);
    }

    // Rows are numbered from 1 because row 0 holds the bold "Account" title spanning both columns;
    // row 5 is the low-balance notice.
    pnlAccount = new TRoundedPanel(pnlLeft);
    pnlAccount->setObjectName(QStringLiteral("pnlAccount"));
    auto* account = new QGridLayout(pnlAccount);
    auto* accountTitle = new QLabel(QStringLiteral("Account"), pnlAccount);
    accountTitle->setObjectName(QStringLiteral("lblAccountTitle"));
    QFont bold = accountTitle->font();
    bold.setBold(true);
    accountTitle->setFont(bold);
    account->addWidget(accountTitle, 0, 0, 1, 2);
    // Puts a caption in column 0 and its value label in column 1 of grid row r. The caption's
    // object name is the value's name without the trailing underscore.
    const auto row = [&](int r, const char* name, const char* caption, QLabel* value) {
        auto* label = new QLabel(QString::fromUtf8(caption), pnlAccount);
        label->setObjectName(QString::fromLatin1(name));
        account->addWidget(label, r, 0);
        account->addWidget(value, r, 1);
    };
    lblAccount1_ = ValueLabel("lblAccount1_", pnlAccount);
    lblAccount2_ = ValueLabel("lblAccount2_", pnlAccount);
    lblAccount4_ = ValueLabel("lblAccount4_", pnlAccount);
    lblAccount5_ = ValueLabel("lblAccount5_", pnlAccount);
    row(1, "lblAccount1", "User name:", lblAccount1_);
    row(2, "lblAccount2", "Balance:", lblAccount2_);
    row(3, "lblAccount4", "One sms costs:", lblAccount4_);
    row(4, "lblAccount5", "Left sms:", lblAccount5_);
    MarkShowsData(lblAccount1_);
    lblLowBalance = new QLabel(pnlAccount);
    lblLowBalance->setObjectName(QStringLiteral("lblLowBalance"));
    lblLowBalance->setWordWrap(true);
    // Colours and fonts, not style sheets: the first style sheet sets up Qt's
    // style sheet machinery before the first paint.
    SetTextColor(lblLowBalance, QColor(0xc0, 0x00, 0x00));
    lblLowBalance->setFont(bold);
    // Hidden at the start, so the account panel shows only its four rows until the window shows
    // the notice.
    lblLowBalance->hide();
    account->addWidget(lblLowBalance, 5, 0, 1, 2);
    // Only the value column stretches, so captions keep their own width and values get any extra
    // room before they elide.
    account->setColumnStretch(1, 1);
    left->addWidget(pnlAccount);

    pnlError = new TRoundedPanel(pnlLeft);
    pnlError->setObjectName(QStringLiteral("pnlError"));
    auto* error = new QVBoxLayout(pnlError);
    lbRes = new QLabel(pnlError);
    lbRes->setObjectName(QStringLiteral("lbRes"));
    lbRes->setWordWrap(true);
    // The panel shows errors only.
    SetTextColor(lbRes, Qt::red);
    QFont errorFont = lbRes->font();
    errorFont.setPointSize(9);
    errorFont.setBold(true);
    lbRes->setFont(errorFont);
    lbWhy = new TLinkLabel(QStringLiteral("Why?"), pnlError);
    lbWhy->setObjectName(QStringLiteral("lbWhy"));
    error->addWidget(lbRes);
    error->addWidget(lbWhy, 0, Qt::AlignRight);
    // Starts hidden, so the error panel takes no space in the column until an error is shown.
    pnlError->hide();
    left->addWidget(pnlError);

    // The stretch takes up the spare height, which keeps the help link at the bottom of the
    // column.
    left->addStretch();
    lblGetHelpOnFB = new TLinkLabel(QStringLiteral("Get help on Facebook 24/7"), pnlLeft);
    lblGetHelpOnFB->setObjectName(QStringLiteral("lblGetHelpOnFB"));
    left->addWidget(lblGetHelpOnFB);

    pnlForFrames = new QStackedWidget(splitter);
    pnlForFrames->setObjectName(QStringLiteral("pnlForFrames"));
    // These calls fix the order: the column is index 0 and the view stack is index 1, the indexes
    // used by the stretch factor and sizes below.
    splitter->addWidget(pnlLeft);
    splitter->addWidget(pnlForFrames);
    splitter->setStretchFactor(1, 1);
    // Starting widths are 312 for the column and 566 for the views. On a resize, extra width goes
    // to the views (index 1), and the column still stays within its 450 maximum.
    splitter->setSizes({312, 566});
}
