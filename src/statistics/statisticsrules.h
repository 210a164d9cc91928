#pragma once

#include "records.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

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
// The question asked before a campaign is removed; it says that removing a
// campaign still sending cancels what has not gone out.
QString RemoveCampaignQuestion(const QString& name, const QString& statusText);

// "Total N, sent S, delivered D" of the campaign list.
QString CampaignListFooter(qint64 campaigns, qint64 sent, qint64 delivered);
// "Total N, delivered D" of one campaign's numbers.
QString DeliveryFooter(qint64 numbers, qint64 delivered);
// ", checked C" added while rows are checked.
QString CheckedFooter(qint64 checked);

// Messages delivered by each moment since the campaign's first message went
// out: (seconds since sending, delivered so far), at most `points` points, the
// last at the latest delivery.
QList<QPointF> DeliveredOverTime(const TLstStatistics2& list, int points = 60);

// Labels of the per-campaign bar chart, one per campaign and all different (a
// category axis shows equal labels as one bar group): the name cut to `width`
// characters; where that repeats, the campaign's date is added, then its time,
// and a number where even that repeats.
QStringList CampaignChartLabels(const QStringList& names, const QStringList& dates, int width = 14);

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
