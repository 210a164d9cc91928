#pragma once

#include "core/handback.h"
#include "core/parallellists.h"
#include "fileformats/spreadsheetwriter.h"
#include "service/action.h"
#include "service/records.h"
#include "widgets/checkgridrecord.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QTimer;
class TBusyBar;
class TBusyState;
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

// The table as it is saved: its captions and its rows in the grid's order.
// The lists are copies shared with the window, so a worker never touches it.
struct TReportTable {
    QStringList header;
    TReportRows rows;
    std::vector<int> order; // records in display order; the blank row left out
};

// Writing the table (any thread). Lines: the header and one line per row,
// cells joined by the separator and quoted where they hold it, a quote or a
// line break. Text: ";" lines; CSV: TAB lines, UTF-16 LE with a byte-order
// mark, CR LF; spreadsheet: one sheet "PhoneBook", columns typed.
QStringList ReportLines(const TReportTable& table, QChar separator);
bool WriteReportText(const TReportTable& table, const QString& path);
bool WriteReportCsv(const TReportTable& table, const QString& path);
TSpreadsheetWrite WriteReportSheet(const TReportTable& table, const QString& path);

// Ids asked for in one "gettaskinfo" request: the service's own report asks
// for 51 at a time and may refuse more.
inline constexpr int kTaskIdsPerRequest = 51;

// The Lite interface's delivery report: every message of the sent list, the
// statuses of those not final refreshed from the service on opening, on
// "Update" and every nPause minutes, and the table saved as text, CSV or
// spreadsheet. Modal; the opener sets the fields and calls Open().
//
// Work over the whole list (collecting the ids to ask for, writing the list,
// making the table's rows, saving the table) runs on worker threads; the
// window shows its busy state meanwhile and swaps the finished rows in.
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
    // Saves the list after every change; the opener knows its file and tells
    // when saving fails. Called on the UI thread, saveList returns the writing,
    // which runs on a worker thread and returns what the UI thread then runs
    // with its outcome (may be empty). Unset: the list is not saved.
    using TListWrite = std::function<std::function<void()>()>;
    std::function<TListWrite()> saveList;
    int nIdsPerRequest = kTaskIdsPerRequest;

    // Refreshes, starts the automatic refresh and runs the window modally.
    int Open();

    void Update();
    void callThreadReLoadList();
    void PrepareTable();
    // Makes the rows from the list on a worker; the table shows them when done.
    // endsRefresh: the rows of a refresh, whose arrival ends it.
    void FillTable(bool endsRefresh = false);
    void TimeCorrect(QStringList& lsDate) const;
    void TimerStart();
    void TimerStop();
    bool IsRefreshing() const { return m_refreshing; }
    // A refresh, the list's writing or the making of rows is under way.
    bool IsBusy() const;
    bool IsSaving() const;

    // Save steps 2-4 for a name and the dialog's filter (1-based): the file
    // is written on a worker, then reportSaved tells how it went. False when
    // nothing is written.
    bool SaveReportAs(const QString& fileName, int filterIndex);
    // What the table shows, to be saved.
    TReportTable Table() const;

Q_SIGNALS:
    // The error line was clicked: help for the code attached to it.
    void errorHelpRequested(int code);
    // A refresh ended and the table shows the list again.
    void refreshed();
    void reportSaved(bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BatchAnswered(const TResult<TLstTaskInfo>& result);
    void StartNextBatch();
    void FinishRefresh();
    void ShowError(int code, const QString& serviceText);
    void HideError();
    void AccessTick();
    void ClearList();
    void MoreInfo();
    void SaveClicked();
    void SaveList();
    TListWrite TakeListWrite();
    void UpdateBusy();
    QStringList HeaderCells() const;
    void ShowHeader();
    void FitTimeColumns();
    // Runs work on the window's own worker, one piece after another in the
    // order given; done gets its result on the UI thread while the window lives.
    template <typename T> void OnWorker(std::function<T()> work, std::function<void(T)> done);

    TListSMSID* m_lsSMSID;
    TReportRows m_rows;
    TCheckGridRecord<TReportRows> m_grid;
    QList<QStringList> m_batches;
    bool m_refreshing = false;
    bool m_listChanged = false;
    bool m_widthsSet = false;
    // Rows made before a later fill was asked for are not shown.
    TLatestOnly m_fillLatest;
    bool m_filling = false;
    // The window's worker: list work runs in order, and the window waits for
    // it when it closes, as it reads the list.
    QThreadPool m_worker;
    std::atomic<bool> m_closing = false;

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
    std::unique_ptr<TBusyState> m_listState;
    std::unique_ptr<TBusyState> m_saveState;
};
