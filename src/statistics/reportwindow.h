#pragma once

#include "parallellists.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <array>
#include <functional>

class QPushButton;
class QTimer;
class TBusyBar;
class TCheckGrid;
class TLinkLabel;
class TListSMSID;

// The cells of the report, one list per column, in the grid's order.
struct TReportRows : TParallelLists<TReportRows> {
    QStringList Phone;
    QStringList State;
    QStringList Sent;
    QStringList Done;
    QStringList Speed;
    QStringList Price;
    QStringList Text;
    static constexpr auto Columns() {
        using R = TReportRows;
        return std::array{&R::Phone, &R::State, &R::Sent, &R::Done, &R::Speed, &R::Price, &R::Text};
    }
};

// Ids asked for in one "gettaskinfo" request: the service's own report asks
// for 51 at a time and may refuse more.
inline constexpr int kTaskIdsPerRequest = 51;

// The Lite interface's delivery report: every message of the sent list, the
// statuses of those not final refreshed from the service on opening, on
// "Update" and every nPause minutes, and the table saved as text, CSV or
// spreadsheet. Modal; the opener sets the fields and calls Open().
class TwndReport : public QDialog {
    Q_OBJECT
public:
    explicit TwndReport(TListSMSID* list, QWidget* parent = nullptr);
    ~TwndReport() override;

    QString strLogin;
    QString strPassword;
    QString strLanguage;
    int nPause = 3; // minutes between refreshes
    QString m_strUserTimeZone;
    int nCntTimer = 0;
    // Saves the list after every change (the opener knows its file and tells
    // when saving fails); empty: not saved.
    std::function<void()> saveList;
    int nIdsPerRequest = kTaskIdsPerRequest;

    // Refreshes, starts the automatic refresh and runs the window modally.
    int Open();

    void Update();
    void callThreadReLoadList();
    void PrepareTable();
    void FillTable();
    void TimeCorrect(QStringList& lsDate) const;
    void TimerStart();
    void TimerStop();
    void ProgressStart();
    void ProgressStop();
    bool IsRefreshing() const { return m_refreshing; }
    bool IsBusy() const { return m_busy; }

    // Save steps 2-4 for a name and the dialog's filter (1-based); false when
    // nothing was written.
    bool SaveReportAs(const QString& fileName, int filterIndex);
    bool SaveReportToTXT(const QString& strFName);
    bool SaveReportToCSV(const QString& strFName);
    bool SaveReportToXLS(const QString& strFName);
    void _SaveReportToLS(QStringList& ls, QChar strSep) const;

Q_SIGNALS:
    // The error line was clicked: help for the code attached to it.
    void errorHelpRequested(int code);
    // A refresh ended and the table shows the list again.
    void refreshed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void respThreadReLoadListAPI3(const QByteArray& strSrc);
    void StartNextBatch();
    void FinishRefresh();
    void ShowError(int code, const QString& serviceText);
    void HideError();
    void AccessTick();
    void ClearList();
    void MoreInfo();
    void SaveClicked();
    void SaveList();
    QStringList HeaderCells() const;

    TListSMSID* m_lsSMSID;
    TReportRows m_rows;
    QList<QStringList> m_batches;
    bool m_refreshing = false;
    bool m_busy = false;
    bool m_listChanged = false;
    bool m_widthsSet = false;

    TCheckGrid* gridState;
    QPushButton* btSave;
    TLinkLabel* lbErr;
    TLinkLabel* lbClearList;
    QPushButton* btUpdate;
    QPushButton* btClose;
    TLinkLabel* lbMoreInfo;
    TBusyBar* prbUpdate;
    QTimer* tmAccess;
    QTimer* tmCheckInReport;
};
