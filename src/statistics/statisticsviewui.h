/*
 * Holds the statistics view's controls as forward-declared pointers, so including this header
 * pulls in no widget headers. Every pointer starts as nullptr and stays so until SetupUi has run
 * on the view, so the view must call it before touching any member.
 */
#pragma once

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QWidget;
class TBusyBar;
class TCheckGrid;
class TDeliveryCharts;
class TLinkLabel;
class TStatusLine;

// The statistics view's controls, made with their object names (the
// translation keys) and laid out; the view fills and connects them.
struct TStatisticsViewUi {
    // Creates each control below under view; until it runs, every member is still nullptr.
    void SetupUi(QWidget* view);

    QLabel* lblTitle = nullptr;
    QLabel* lblHeader = nullptr;
    TBusyBar* prbProgress = nullptr;
    QStackedWidget* pgMain = nullptr;
    // list mode
    QWidget* pnlTopMain = nullptr;
    TLinkLabel* lblUpdate = nullptr;
    QLabel* lblPeriod = nullptr;
    QComboBox* cmbPeriod = nullptr;
    QDateEdit* edtFrom = nullptr;
    QDateEdit* edtTo = nullptr;
    QLabel* lblPeriodError = nullptr;
    QLabel* lblSender = nullptr;
    QComboBox* cmbSender = nullptr;
    TCheckGrid* vstStatistics = nullptr;
    TDeliveryCharts* chtCampaigns = nullptr;
    QWidget* pnlBottom = nullptr;
    TLinkLabel* lblSave = nullptr;
    TLinkLabel* lblShowMore = nullptr;
    // details mode
    QTableWidget* vstDetails = nullptr;
    QWidget* pnlTop = nullptr;
    QLineEdit* edtSearch = nullptr;
    // Members ending in 2 are the details-mode twins of the list-mode controls of the same name,
    // one set for each mode.
    TLinkLabel* lblUpdate2 = nullptr;
    TLinkLabel* lblReturnToList = nullptr;
    TCheckGrid* vstStatistics2 = nullptr;
    TDeliveryCharts* chtDelivery = nullptr;
    QWidget* pnlBottom2 = nullptr;
    TLinkLabel* btnAddToExceptions = nullptr;
    TLinkLabel* lblSave2 = nullptr;
    TStatusLine* pnlError = nullptr;
    QLabel* lblFooter = nullptr;
    QMenu* pmStatistics = nullptr;
    QAction* mnuRemove = nullptr;
    QAction* mnuReturn = nullptr;
    QAction* mnuAddToExceptions = nullptr;
    QTimer* tmUpdate = nullptr;
    QTimer* tmUpdate2 = nullptr;
};
