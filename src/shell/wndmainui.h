#pragma once

class QComboBox;
class QLabel;
class QMainWindow;
class QPushButton;
class QWidget;
class TBusyBar;
class THelpIcon;
class TLinkLabel;
class TMemo;
class TPreviewPanel;
class TStatusLine;

// The Lite window's controls, each named as its translation key: sender,
// the three ways to address, message, preview, the send line, the status
// line and the links. The window adds the behaviour and translates them.
struct TWndMainUi {
    void SetupUi(QMainWindow* window);

    QWidget* pnlControls = nullptr;
    QLabel* lbFrom = nullptr;
    QComboBox* edFrom = nullptr;
    THelpIcon* imgIFrom = nullptr;
    QLabel* lbTo = nullptr;
    TLinkLabel* lbOne = nullptr;
    TLinkLabel* lbGroup = nullptr;
    TLinkLabel* lbBook = nullptr;
    QComboBox* edTo = nullptr;
    TMemo* edToGroup = nullptr;
    QComboBox* cbListBooks = nullptr;
    THelpIcon* imgITo = nullptr;
    QLabel* lbMsg = nullptr;
    QLabel* lbCnt = nullptr;
    TMemo* edMsg = nullptr;
    THelpIcon* imgIMsg = nullptr;
    TPreviewPanel* pnlPreview = nullptr;
    QPushButton* btSend = nullptr;
    TBusyBar* prbProgress = nullptr;
    TStatusLine* pnlStatus = nullptr;
    TLinkLabel* lbReport = nullptr;
    TLinkLabel* lbSettings = nullptr;
    TLinkLabel* lbPhoneBook = nullptr;
    TLinkLabel* lbExtraClose = nullptr;
};
