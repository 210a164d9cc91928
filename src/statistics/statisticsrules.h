#pragma once

#include "service/records.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

// Plain rules of the statistics view: delivery speed, the phone search, the
// delivery totals the footer and the charts show.

// Seconds since the epoch of a service time "yyyy-MM-dd HH:mm:ss" (read as UTC);
// empty for any other text, "0000-00-00 00:00:00" included.
std::optional<qint64> ServiceTimeSeconds(QStringView text);

// Whole seconds from start to delivery, or "-" when not delivered yet or
// either time cannot be read.
QString DeliverySpeed(const QString& sentDate, const QString& doneDate);
// Fills list.Speed for every row; equal texts share their storage, so a
// million rows cost no more than their distinct speeds.
void FillDeliverySpeeds(TLstStatistics2& list);

// What the phone search box keeps of a typed text: its first 14 digits, or
// the text itself when it is blank.
QString ReducePhoneSearch(const QString& text);

// Messages of one campaign by delivery status, in the charts' order.
enum TDeliveryKind { dkDelivered, dkUndelivered, dkSent, dkQueued, dkInvalid, dkSpam, dkOther };
constexpr int kDeliveryKinds = dkOther + 1;
struct TDeliveryTotals {
    std::array<qint64, kDeliveryKinds> count{};
    qint64 Total() const;
};
// Counts the rows by their (translated) status texts.
TDeliveryTotals CountDeliveryStatuses(const TLstStatistics2& list);
// The status text of a kind, as the decoders write it (empty for dkOther).
QString DeliveryKindText(TDeliveryKind kind);

// Whether a campaign with this (translated) status still has messages to send:
// queued, sending, paused, scheduled or awaiting moderation.
bool CampaignStillSending(const QString& statusText);
// A scheduled campaign has sent nothing yet: removing it cancels it.
bool CampaignScheduled(const QString& statusText);
// The context menu's item for a campaign: what removing that one does.
QString RemoveCampaignMenuText(const QString& statusText);
// The question asked before a campaign is removed; it says that removing a
// campaign still sending cancels what has not gone out, and that removing a
// scheduled one cancels it.
QString RemoveCampaignQuestion(const QString& name, const QString& statusText);

// A count of the campaign list ("4", or "\"4\"" as the service may quote it);
// 0 when it is no number.
qint64 CampaignCount(const QString& text);

// Which campaigns the list shows: the days of a period (either end open) and a
// sender (compared without regard to case; empty: all).
struct TCampaignFilter {
    QDate from, to;
    QString sender;
    bool Active() const { return from.isValid() || to.isValid() || !sender.isEmpty(); }
    bool Matches(const QString& sentDate, const QString& campaignSender) const;
};
enum class TPeriod { All, ThisMonth, LastMonth, Custom };
// First and last day of a preset period around today; invalid dates for All
// and Custom.
std::pair<QDate, QDate> PeriodDays(TPeriod period, const QDate& today);
// Today in the account's time zone, the zone the campaign dates are shown in.
QDate AccountToday();
// The campaigns of `all` the filter lets through, in their order.
TLstStatistics FilterCampaigns(const TLstStatistics& all, const TCampaignFilter& filter);
// Whether further pages may hold campaigns the filter lets through: the list
// comes newest first, so none does once a loaded campaign is older than the
// period's start.
bool FilterWantsMore(const TLstStatistics& loaded, const TCampaignFilter& filter);
// The filter's period as the exports name it.
QString PeriodText(const TCampaignFilter& filter);

// What the campaigns shown add up to. Parts are each campaign's sent messages
// times the parts of its text; the cost is summed per currency.
struct TCampaignTotals {
    qint64 campaigns = 0;
    qint64 sent = 0;
    qint64 delivered = 0;
    qint64 parts = 0;
    QMap<QString, double> cost; // by currency code
    // "6.24 $", or one amount per currency joined by " + ".
    QString CostText() const;
};
TCampaignTotals CampaignTotals(const TLstStatistics& list);

// "Total N, sent S, delivered D, parts P, cost C" of the campaigns shown.
QString CampaignListFooter(const TCampaignTotals& totals);
// The totals in the exports: a last row in the list's columns, and a sheet of
// captions and values that names the filter too.
QStringList CampaignTotalsRow(const TCampaignTotals& totals, const TCampaignFilter& filter);
QList<QStringList> CampaignTotalsSheet(const TCampaignTotals& totals,
                                       const TCampaignFilter& filter);
// "Total N, delivered D" of one campaign's numbers.
QString DeliveryFooter(qint64 numbers, qint64 delivered);
// ", checked C" added while rows are checked.
QString CheckedFooter(qint64 checked);

// Messages delivered by each moment since the campaign's first message went
// out: (seconds since sending, delivered so far), at most `points` points, the
// last at the latest delivery.
QList<QPointF> DeliveredOverTime(const TLstStatistics2& list, int points = 60);

// Labels of the per-campaign bar chart, one per campaign and all different (a
// category axis shows equal labels as one bar group), as rich text: the name
// in lines of at most `width` characters (three lines, a longer name ends with
// an ellipsis) and below it the day and the time of its start to the minute;
// where that repeats, the seconds too, and a number where even that repeats.
QStringList CampaignChartLabels(const QStringList& names, const QStringList& dates, int width = 10);
// The tooltip of a campaign's bars: its whole name, start and counts.
QString CampaignChartTip(const QString& name, const QString& date, qint64 sent, qint64 delivered);
// Whether the counts need a logarithmic axis: on a linear one a count under
// a fiftieth of the largest is a bar of a pixel or two, lost beside it.
bool CampaignChartLogScale(const QList<qint64>& values);

// An axis from 0 in whole steps of 1, 2 or 5 times a power of ten, covering
// `top` in at most `maxSteps` steps: every label is a whole number, none twice.
struct TWholeAxis {
    qint64 step = 1;
    qint64 max = 1; // a multiple of step
    int Ticks() const { return int(max / step) + 1; }
};
TWholeAxis WholeAxis(double top, int maxSteps = 5);

// The time since sending in the unit that suits its span (seconds, minutes,
// hours or days), on a whole axis in that unit.
struct TTimeAxis {
    qint64 unitSeconds = 1;
    QString unit; // its translated name, e.g. "minutes"
    TWholeAxis axis;
};
TTimeAxis TimeAxisFor(double spanSeconds, int maxSteps = 5);
