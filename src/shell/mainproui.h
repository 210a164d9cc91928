#pragma once

class QLabel;
class QMainWindow;
class QStackedWidget;
class QWidget;
class TLinkLabel;
class TNavEntry;
class TNavGroup;

// The Pro window's controls, made with their object names (the translation
// keys) and laid out: the navigation column with the account and error
// panels, and the place of the views. The window connects them.
struct TMainProUi {
    void SetupUi(QMainWindow* window);

    QStackedWidget* pnlForFrames = nullptr;
    QWidget* pnlLeft = nullptr;
    TNavGroup* pnlBilling = nullptr;
    TNavGroup* pnlMenu = nullptr;
    TNavGroup* pnlSettings = nullptr;
    TNavGroup* pnlProgram = nullptr;
    TNavEntry* lblBilling2 = nullptr;
    TNavEntry* lblBilling3 = nullptr;
    TNavEntry* lblSendSms = nullptr;
    TNavEntry* lblTemplates = nullptr;
    TNavEntry* lblAddressBook = nullptr;
    TNavEntry* lblSenderIds = nullptr;
    TNavEntry* lblExceptions = nullptr;
    TNavEntry* lblStatistics = nullptr;
    TNavEntry* lblSettings2 = nullptr;
    TNavEntry* lblAbout = nullptr;
    TNavEntry* lblQuit = nullptr;
    QWidget* pnlAccount = nullptr;
    QLabel* lblAccount1_ = nullptr;
    QLabel* lblAccount2_ = nullptr;
    QLabel* lblAccount4_ = nullptr;
    QLabel* lblAccount5_ = nullptr;
    QLabel* lblLowBalance = nullptr;
    QWidget* pnlError = nullptr;
    QLabel* lbRes = nullptr;
    TLinkLabel* lbWhy = nullptr;
    TLinkLabel* lblGetHelpOnFB = nullptr;
};
