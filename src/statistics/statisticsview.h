#pragma once

#include "core/accountstate.h"
#include "core/handback.h"
#include "service/actions/api3_getcampaignlist.h"
#include "service/records.h"
#include "service/session.h"
#include "service/zonename.h"
#include "statistics/statisticsrules.h"
#include "statistics/statisticsviewui.h"
#include "widgets/checkgridrecord.h"
#include "widgets/embeddedview.h"

#include <QStringList>

#include <memory>

class TBusyState;
struct TStatisticsTable;
enum class TListKind;

// The Pro window's "Statistics": the account's campaigns, newest first, fifty
// at a time (list mode), and on a double click one campaign's summary and the
// delivery of each of its numbers (details mode), with charts of both.
class TfrmStatistics : public TEmbeddedView, private TStatisticsViewUi {
    Q_OBJECT
public:
    explicit TfrmStatistics(QWidget* parent = nullptr);
    ~TfrmStatistics() override;

    void Start() override;
    void ClearList(bool all = false) override;

    bool InDetails() const;
    // What the campaigns shown add up to (the footer and the exports' totals).
    const TCampaignTotals& Totals() const { return m_totals; }
    // Saves the current mode's list (the "Save" links, after the file choice).
    void SaveTo(TListKind kind, const QString& path);
    // Opens a campaign's details once the list that holds it is loaded (a
    // delivery notice clicked); one the list does not show is let go.
    void ShowCampaign(const QString& id);

    // Position of the last requested page and the service's campaign count.
    int fFrom = 0;
    int fTotal = 0;
    // Milliseconds since the campaign list, and the numbers, were loaded.
    int iTimerUpdate = 0;
    int iTimerUpdate2 = 0;

    // The campaigns shown: those loaded that the period and sender let through.
    TLstStatistics lstStatistics;
    TLstStatistics2 lstStatistics2;
    QStringList m_listCampaign;
    QStringList m_slPhonesForAdd;
    QString m_sReasonForAdd;

Q_SIGNALS:
    // A list finished loading (tests and the screenshots wait for it).
    void listLoaded();
    void detailsLoaded();
    void exportFinished(bool ok);
    void helpRequested(int code);

private:
    void Translate();
    // Captions of the times name the zone each list was shown in.
    void UpdateZoneCaptions();
    void ShowListMode();
    void ShowDetailsMode();
    void SetListBusy(bool busy);
    void SetDetailsBusy(bool busy);

    void callCampaignList();
    void respCampaignList(const TResult<TCampaignPage>& result, TLatestOnly::TToken token);
    void OpenCampaign();
    void OpenDueCampaign();
    void callDeliveryStats();
    void respDeliveryStats(const QByteArray& answer, TLatestOnly::TToken token);
    void ShowDeliveryStats(TLstStatistics2& list, qint64 delivered);
    void AddToExceptions(bool focusedOnly);
    void callAddException();
    void RemoveCampaign();
    void CampaignRemoved(const QString& id);
    void ReturnToList();
    void SearchChanged(const QString& text);
    void TickList();
    void TickDetails();
    void UpdateFooter();
    void UpdateListChart();
    // The period and sender filter: a preset fills in the days; the list shows
    // what passes, and pages are loaded on while older campaigns may pass.
    void PeriodChosen(int index);
    void ApplyFilter();
    void ShowCampaigns();
    void RefreshSenders();
    bool NeedMorePages() const;
    void Save();
    TStatisticsTable ListTable() const;
    TStatisticsTable DetailsTable() const;

    TLstStatistics m_allCampaigns; // every campaign loaded, newest first
    QString m_campaignDue;         // to open when the list is in
    TCampaignFilter m_filter;
    TCampaignTotals m_totals;
    TCheckGridRecord<TLstStatistics> m_campaigns;
    TCheckGridRecord<TLstStatistics2> m_numbers;
    qint64 m_delivered = 0; // delivered numbers of the open campaign
    // The zone the times of each list were turned into as it was loaded.
    TShownZone m_listZone;
    TShownZone m_detailsZone;
    // The account's calls to the service.
    TServiceSession Session() const { return {m_strLogin, m_strPassword}; }
    // Answers of requests started before a reload are dropped: the list's
    // requests share the token of its last clear.
    TLatestOnly m_listLatest;
    TLatestOnly::TToken m_listToken;
    TLatestOnly m_detailsLatest;
    // A mailing went out or a campaign changed elsewhere: the list loads anew.
    TChangeMark m_campaignsChanged{TAccount::TData::Statistics, this};
    // The first number the service refused for the exceptions in this run.
    int m_addExceptionCode = 0;
    QString m_addExceptionText;
    int m_addedToExceptions = 0;

    std::unique_ptr<TBusyState> m_listState;
    std::unique_ptr<TBusyState> m_detailsState;
};
