/*
 * Builds the Lite window's widgets in one grid on a panel fixed at 380 pixels wide: the sender
 * row, the mode links, the three recipient fields stacked in one cell, the message with its part
 * count and preview, the send row with its busy bar, the status line with the report link, and the
 * bottom links. Each widget is kept in a TWndMainUi member, and most are given an object name
 * through Named. The outer layout's fixed size constraint makes the central widget follow the
 * panel's size hint, so showing another recipient field changes its height.
 */
#include "shell/wndmainui.h"

#include "messaging/textrules.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/previewpanel.h"
#include "widgets/busybar.h"
#include "widgets/linklabel.h"
#include "widgets/named.h"
#include "widgets/statusline.h"
#include "widgets/typedfilter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

void TWndMainUi::SetupUi(QMainWindow* window) {
    auto* central = new QWidget(window);
    auto* outer = new QVBoxLayout(central);
    // SetFixedSize keeps the central widget at its layout's size hint as fields are shown or
    // hidden.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    pnlControls = Named(new QWidget(central), "pnlControls");
    pnlControls->setFixedWidth(380);
    auto* layout = new QGridLayout(pnlControls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(4);

    lbFrom = Named(new QLabel(QStringLiteral("From:"), pnlControls), "lbFrom");
    edFrom = Named(new QComboBox(pnlControls), "edFrom");
    edFrom->setEditable(true);
    // NoInsert keeps typed text out of the list; entries are managed by code.
    edFrom->setInsertPolicy(QComboBox::NoInsert);
    // Typed characters that IsSenderCharacter rejects are dropped; SenderChanged still runs
    // FilterSender on the whole text.
    DropTypedCharacters(edFrom->lineEdit(), IsSenderCharacter);
    imgIFrom = Named(new THelpIcon(pnlControls), "imgIFrom");
    layout->addWidget(lbFrom, 0, 0);
    layout->addWidget(edFrom, 0, 1);
    layout->addWidget(imgIFrom, 0, 2);

    lbTo = Named(new QLabel(QStringLiteral("To:"), pnlControls), "lbTo");
    auto* modes = new QHBoxLayout;
    modes->setSpacing(9);
    lbOne = Named(new TLinkLabel(QStringLiteral("to one"), pnlControls), "lbOne");
    lbGroup = Named(new TLinkLabel(QStringLiteral("to group"), pnlControls), "lbGroup");
    lbBook = Named(new TLinkLabel(QStringLiteral("by the book"), pnlControls), "lbBook");
    // AlignBottom lines up the links along their bottom edge when the chosen one has the larger
    // font.
    for (TLinkLabel* link : {lbOne, lbGroup, lbBook})
        modes->addWidget(link, 0, Qt::AlignBottom);
    modes->addStretch();
    layout->addWidget(lbTo, 1, 0);
    layout->addLayout(modes, 1, 1);

    auto* recipients = new QVBoxLayout;
    recipients->setContentsMargins(0, 0, 0, 0);
    edTo = Named(new QComboBox(pnlControls), "edTo");
    edTo->setEditable(true);
    edTo->setInsertPolicy(QComboBox::NoInsert);
    edToGroup = Named(new TMemo(pnlControls), "edToGroup");
    edToGroup->setFixedHeight(110);
    cbListBooks = Named(new QComboBox(pnlControls), "cbListBooks");
    // All three recipient fields share row 2, column 1, and ChangeTo shows only one of them.
    for (QWidget* w : std::initializer_list<QWidget*>{edTo, edToGroup, cbListBooks})
        recipients->addWidget(w);
    imgITo = Named(new THelpIcon(pnlControls), "imgITo");
    layout->addLayout(recipients, 2, 1);
    layout->addWidget(imgITo, 2, 2, Qt::AlignTop);

    lbMsg = Named(new QLabel(QStringLiteral("Message:"), pnlControls), "lbMsg");
    lbCnt = Named(new QLabel(QStringLiteral("0/0"), pnlControls), "lbCnt");
    auto* messageHead = new QHBoxLayout;
    messageHead->addWidget(lbMsg);
    messageHead->addStretch();
    messageHead->addWidget(lbCnt);
    // Row 3 stays empty, at least 8 pixels high, as a gap above the message heading.
    layout->setRowMinimumHeight(3, 8);
    layout->addLayout(messageHead, 4, 0, 1, 2);
    edMsg = Named(new TMemo(pnlControls), "edMsg");
    edMsg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edMsg->setFixedHeight(120);
    imgIMsg = Named(new THelpIcon(pnlControls), "imgIMsg");
    // The message spans columns 0 and 1; column 2 holds its help icon.
    layout->addWidget(edMsg, 5, 0, 1, 2);
    layout->addWidget(imgIMsg, 5, 2, Qt::AlignTop);
    pnlPreview = new TPreviewPanel(pnlControls);
    pnlPreview->SetTextLines(2);
    layout->addWidget(pnlPreview, 6, 0, 1, 2);

    btSend = Named(new QPushButton(QStringLiteral("Send"), pnlControls), "btSend");
    btSend->setMinimumWidth(110);
    btSend->setDefault(true);
    // The busy bar keeps its place while hidden: nothing moves when a send starts.
    prbProgress = Named(new TBusyBar(pnlControls), "prbProgress");
    QSizePolicy keep = prbProgress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    prbProgress->setSizePolicy(keep);
    prbProgress->hide();
    auto* sendRow = new QHBoxLayout;
    // The busy bar takes the width the button leaves free.
    sendRow->addWidget(prbProgress, 1);
    sendRow->addWidget(btSend);
    layout->addLayout(sendRow, 7, 0, 1, 2);

    // The status line's text is lbRes and its link lbWhy, as they are translated.
    pnlStatus = new TStatusLine(pnlControls, QStringLiteral("lbWhy"), QStringLiteral("lbRes"));
    pnlStatus->show();
    lbReport = Named(new TLinkLabel(QStringLiteral("Report"), pnlControls), "lbReport");
    auto* status = new QHBoxLayout;
    status->addWidget(pnlStatus, 1);
    status->addWidget(lbReport, 0, Qt::AlignTop);
    // The status row spans all three columns, help icon column included.
    layout->addLayout(status, 8, 0, 1, 3);

    lbSettings = Named(new TLinkLabel(QStringLiteral("Settings"), pnlControls), "lbSettings");
    lbPhoneBook = Named(new TLinkLabel(QStringLiteral("Phone book"), pnlControls), "lbPhoneBook");
    lbExtraClose = Named(new TLinkLabel(QStringLiteral("Close [x]"), pnlControls), "lbExtraClose");
    auto* links = new QHBoxLayout;
    links->setSpacing(12);
    links->addWidget(lbSettings);
    links->addWidget(lbPhoneBook);
    links->addStretch();
    links->addWidget(lbExtraClose);
    layout->addLayout(links, 9, 0, 1, 3);
    // Column 1 takes whatever width the 380 pixels leave after the labels and icons.
    layout->setColumnStretch(1, 1);

    outer->addWidget(pnlControls);
    window->setCentralWidget(central);
}
