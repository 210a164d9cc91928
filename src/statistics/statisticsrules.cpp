/*
 * Rules behind the statistics view. The service's fixed "yyyy-MM-dd HH:mm:ss" times are read into
 * seconds since 1970 for delivery speeds, campaign filtering by day and the delivery curve. Other
 * helpers count the numbers' statuses, sum a campaign list into totals with their footer, row and
 * sheet forms, and build chart labels and axis steps. Status checks compare the displayed texts
 * made by DeliveryStatusText and CampaignStatusText, not raw codes, so they match what the view
 * shows. The functions only read their arguments and return new values.
 */
#include "statistics/statisticsrules.h"

#include "core/langtext.h"
#include "core/phonetext.h"
#include "core/veluralng.h"
#include "service/decoders.h"
#include "service/money.h"
#include "service/smsparts.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Digits of text[from, from + n) as a number, or -1.
int Digits(QStringView text, qsizetype from, qsizetype n) {
    // Any non-digit, a sign or a blank included, makes the whole field -1, which the callers'
    // range checks and QDate's validity check then reject.
    int value = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

std::optional<qint64> ServiceTimeSeconds(QStringView text) {
    // Read by hand: a campaign of a million numbers has two million times, and
    // a general date parser would take seconds over them.
    if (text.size() != 19 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u' ' ||
        text.at(13) != u':' || text.at(16) != u':')
        return std::nullopt;
    // Fields sit at fixed offsets: year 0-3, month 5-6, day 8-9, hour 11-12, minute 14-15, second
    // 17-18; month and day are left to QDate to check, since their valid range depends on the
    // year.
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2),
              second = Digits(text, 17, 2);
    if (year < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    constexpr qint64 kEpochDay = 2440588; // Julian day of 1970-01-01
    // Whole days since the epoch times 86400 plus the time of day, with no time zone applied; one
    // day and one second after the epoch gives 86400 + 1 = 86401.
    return (date.toJulianDay() - kEpochDay) * 86400 + hour * 3600 + minute * 60 + second;
}

QString DeliverySpeed(const QString& sentDate, const QString& doneDate) {
    // An all-zero done date means no delivery time yet, shown as "-" like any time that cannot be
    // read.
    if (doneDate == QLatin1StringView("0000-00-00 00:00:00"))
        return QStringLiteral("-");
    const auto sent = ServiceTimeSeconds(sentDate);
    const auto done = ServiceTimeSeconds(doneDate);
    if (!sent || !done)
        return QStringLiteral("-");
    return QString::number(*done - *sent);
}

void FillDeliverySpeeds(TLstStatistics2& list) {
    // Equal speeds share one QString through this hash, so a long list holds only as many distinct
    // strings as there are distinct speeds.
    QHash<QString, QString> shared;
    list.Speed.clear();
    list.Speed.reserve(list.Count());
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const QString speed = DeliverySpeed(list.SentDate.at(i), list.DoneDate.at(i));
        auto found = shared.constFind(speed);
        if (found == shared.constEnd())
            found = shared.insert(speed, speed);
        list.Speed.append(*found);
    }
}

// Text that is empty or only blanks comes back unchanged; otherwise only the digits remain, at
// most 14, so "+7 (912) 345" becomes "7912345" and text without digits becomes empty.
QString ReducePhoneSearch(const QString& text) {
    if (text.trimmed().isEmpty())
        return text;
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        if (digits.size() == 14)
            break;
    }
    return digits;
}

qint64 TDeliveryTotals::Total() const {
    qint64 total = 0;
    for (const qint64 n : count)
        total += n;
    return total;
}

QString DeliveryKindText(TDeliveryKind kind) {
    static constexpr const char* kRaw[] = {"DELIVERED", "NOT_DELIVERED",        "SENT",
                                           "0",         "INVALID_PHONE_NUMBER", "SPAM"};
    // kRaw is indexed by the kind, so its order has to follow the values of TDeliveryKind below
    // dkOther.
    return kind == dkOther ? QString() : DeliveryStatusText(QString::fromLatin1(kRaw[kind]));
}

TDeliveryTotals CountDeliveryStatuses(const TLstStatistics2& list) {
    QHash<QString, int> kinds;
    // Maps each displayed status text back to its kind; a status with no matching text is counted
    // as dkOther.
    for (int k = 0; k < dkOther; ++k)
        kinds.insert(DeliveryKindText(TDeliveryKind(k)), k);
    TDeliveryTotals totals;
    for (const QString& status : list.Status)
        ++totals.count[size_t(kinds.value(status, dkOther))];
    return totals;
}

bool CampaignStillSending(const QString& statusText) {
    // Queued, sending, paused, scheduled, awaiting moderation.
    for (const char* code : {"0", "2", "8", "9", "10"})
        if (statusText == CampaignStatusText(QString::fromLatin1(code)))
            return true;
    return false;
}

QString RemoveCampaignQuestion(const QString& name, const QString& statusText) {
    // The scheduled check comes first because code "9" is also among the still-sending codes; a
    // scheduled campaign therefore gets the cancel question. Both placeholders receive the name
    // and the status text, and the plain removal question uses only the first.
    const QString question =
        CampaignScheduled(statusText)
            ? LangText("Statistics", "CancelScheduledCampaign",
                       "Cancel the scheduled campaign \"%s\"?\r\nNone of its messages will be "
                       "sent, and it leaves the statistics.")
        : CampaignStillSending(statusText)
            ? LangText("Statistics", "RemoveSendingCampaign",
                       "The campaign \"%s\" has not finished sending (%s).\r\nRemoving it "
                       "cancels the messages that have not gone out yet.\r\nRemove it?")
            : LangText("Statistics", "RemoveCampaign",
                       "Remove the campaign \"%s\" from the statistics?");
    return FormatLangText(question, {name, statusText});
}

bool CampaignScheduled(const QString& statusText) {
    return statusText == CampaignStatusText(QStringLiteral("9"));
}

QString RemoveCampaignMenuText(const QString& statusText) {
    return CampaignScheduled(statusText)
               ? LangText("Statistics", "mnuCancelScheduled", "Cancel scheduled campaign")
               : LangText("Statistics", "mnuRemove", "Remove from statistics");
}

// One pair of surrounding double quotes is removed; toLongLong gives 0 for anything it cannot
// read, so "\"12\"" counts 12 and "abc" counts 0.
qint64 CampaignCount(const QString& text) {
    QStringView number(text);
    if (number.size() >= 2 && number.startsWith(u'"') && number.endsWith(u'"'))
        number = number.mid(1, number.size() - 2);
    return number.toLongLong();
}

bool TCampaignFilter::Matches(const QString& sentDate, const QString& campaignSender) const {
    // An empty filter sender matches every campaign, and any other sender is compared without
    // regard to case.
    if (!sender.isEmpty() && campaignSender.compare(sender, Qt::CaseInsensitive) != 0)
        return false;
    if (!from.isValid() && !to.isValid())
        return true;
    // Read by hand, as the speeds are: ten thousand campaigns filter at once.
    const std::optional<qint64> at = ServiceTimeSeconds(sentDate);
    // Once either day bound is set, a campaign whose send time cannot be read is left out.
    if (!at)
        return false;
    constexpr qint64 kEpochDay = 2440588; // Julian day of 1970-01-01
    // The division rounds down for times before the epoch as well: -1 second gives (-1 - 86399) /
    // 86400 = -1, the day before.
    const qint64 day = kEpochDay + (*at >= 0 ? *at / 86400 : (*at - 86399) / 86400);
    return (!from.isValid() || day >= from.toJulianDay()) &&
           (!to.isValid() || day <= to.toJulianDay());
}

std::pair<QDate, QDate> PeriodDays(TPeriod period, const QDate& today) {
    // Both periods are built from the first day of today's month: ThisMonth runs to the day before
    // next month's first, and LastMonth from the previous month's first to the day before this
    // month's. All and Custom return a pair of invalid dates.
    const QDate first(today.year(), today.month(), 1);
    switch (period) {
    case TPeriod::ThisMonth:
        return {first, first.addMonths(1).addDays(-1)};
    case TPeriod::LastMonth:
        return {first.addMonths(-1), first.addDays(-1)};
    case TPeriod::All:
    case TPeriod::Custom:
        break;
    }
    return {};
}

QDate AccountToday() {
    // Today is taken from the current UTC time after ServiceTimeToLocal converts it, not from
    // QDate::currentDate.
    const QString now =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QDate::fromString(ServiceTimeToLocal(now).left(10), QStringLiteral("yyyy-MM-dd"));
}

TLstStatistics FilterCampaigns(const TLstStatistics& all, const TCampaignFilter& filter) {
    TLstStatistics shown;
    for (qsizetype i = 0; i < all.Count(); ++i) {
        if (!filter.Matches(all.SentDate.at(i), all.From.at(i)))
            continue;
        // Every column is copied through its member pointer, so the kept rows stay aligned across
        // all the lists.
        for (auto column : TLstStatistics::Columns())
            (shown.*column).append((all.*column).at(i));
    }
    return shown;
}

// The last loaded campaign is taken as the oldest. More are wanted while it is not older than the
// start day, and always when there is no start day or nothing is loaded; an inactive filter never
// wants more.
bool FilterWantsMore(const TLstStatistics& loaded, const TCampaignFilter& filter) {
    if (!filter.Active())
        return false;
    if (!filter.from.isValid() || loaded.IsEmpty())
        return true;
    // A date that cannot be read (a campaign not started) stops nothing.
    const QDate oldest =
        QDate::fromString(loaded.SentDate.last().left(10), QStringLiteral("yyyy-MM-dd"));
    return !oldest.isValid() || oldest >= filter.from;
}

QString PeriodText(const TCampaignFilter& filter) {
    if (!filter.from.isValid() && !filter.to.isValid())
        return LangText("Statistics", "PeriodAll", "All time");
    const auto day = [](const QDate& date) {
        return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("...");
    };
    return day(filter.from) + QStringLiteral(" - ") + day(filter.to);
}

QString TCampaignTotals::CostText() const {
    QStringList amounts;
    for (auto it = cost.cbegin(); it != cost.cend(); ++it)
        amounts.append(FormatCost(it.value(), it.key()));
    // Each currency's sum is formatted on its own and joined with " + "; with no readable prices
    // the text is a zero amount.
    return amounts.isEmpty() ? FormatAmount(0) : amounts.join(QStringLiteral(" + "));
}

TCampaignTotals CampaignTotals(const TLstStatistics& list) {
    TCampaignTotals totals;
    totals.campaigns = list.Count();
    // Campaigns often share a text: each is measured once.
    QHash<QString, int> partsOf;
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const qint64 sent = CampaignCount(list.Sent.at(i));
        totals.sent += sent;
        totals.delivered += CampaignCount(list.Delivered.at(i));
        // Parts are counted once per distinct body text and then reused from the cache.
        auto parts = partsOf.constFind(list.Body.at(i));
        if (parts == partsOf.constEnd())
            parts = partsOf.insert(list.Body.at(i), CalcSmsParts(list.Body.at(i)).parts);
        // Each campaign adds its sent count times the parts of its text, so 100 sent of a two-part
        // text adds 200.
        totals.parts += sent * *parts;
        bool ok = false;
        // A price that cannot be read adds nothing; the currency is trimmed so that codes
        // differing only in blanks are summed together.
        const double price = ReadServiceNumber(list.Price.at(i), &ok);
        if (ok)
            totals.cost[list.Currency.at(i).trimmed()] += price;
    }
    return totals;
}

QString CampaignListFooter(const TCampaignTotals& totals) {
    return LangText("messages", "lblTotal", "Total") + u' ' + QString::number(totals.campaigns) +
           QStringLiteral(", ") + LangText("Statistics", "Sent", "sent").toLower() + u' ' +
           QString::number(totals.sent) + QStringLiteral(", ") +
           LangText("Statistics", "Delivered", "delivered").toLower() + u' ' +
           QString::number(totals.delivered) + QStringLiteral(", ") +
           LangText("Statistics", "Parts", "parts") + u' ' + QString::number(totals.parts) +
           QStringLiteral(", ") + LangText("Statistics", "CostTotal", "cost") + u' ' +
           totals.CostText();
}

// The eight cells line up with the list's column kinds in the export, so sent, delivered and cost
// land in the number and money columns.
QStringList CampaignTotalsRow(const TCampaignTotals& totals, const TCampaignFilter& filter) {
    // In the list's columns (name, text, date, sender, sent, delivered, cost,
    // status), each value under the caption it counts; the campaigns and parts
    // have no column of their own and go with the label.
    return {LangText("messages", "lblTotal", "Total") + u' ' + QString::number(totals.campaigns) +
                QStringLiteral(", ") + LangText("Statistics", "Parts", "parts") + u' ' +
                QString::number(totals.parts),
            QString(),
            PeriodText(filter),
            filter.sender,
            QString::number(totals.sent),
            QString::number(totals.delivered),
            totals.CostText(),
            QString()};
}

QList<QStringList> CampaignTotalsSheet(const TCampaignTotals& totals,
                                       const TCampaignFilter& filter) {
    // The seven rows come in the order of kTotalsKinds in the export: campaigns, sent, delivered,
    // parts, cost, period, sender.
    return {
        {LangText("Statistics", "TotalCampaigns", "Campaigns"), QString::number(totals.campaigns)},
        {LangText("Statistics", "column04", "Sent"), QString::number(totals.sent)},
        {LangText("Statistics", "column05", "Delivered"), QString::number(totals.delivered)},
        {LangText("Statistics", "TotalParts", "Parts"), QString::number(totals.parts)},
        {LangText("Statistics", "column06", "Cost"), totals.CostText()},
        {LangText("Statistics", "lblPeriod", "Period:"), PeriodText(filter)},
        {LangText("Statistics", "lblSender", "Sender:"),
         filter.sender.isEmpty() ? LangText("Statistics", "SenderAll", "All senders")
                                 : filter.sender}};
}

QString DeliveryFooter(qint64 numbers, qint64 delivered) {
    return LangText("messages", "lblTotal", "Total") + u' ' + QString::number(numbers) +
           QStringLiteral(", ") + LangText("Statistics", "Delivered", "delivered").toLower() +
           u' ' + QString::number(delivered);
}

// Starts with ", " so that it can be appended to DeliveryFooter's text.
QString CheckedFooter(qint64 checked) {
    return QStringLiteral(", ") + LangText("messages", "lblChecked", "checked") + u' ' +
           QString::number(checked);
}

// The curve's x is seconds since the earliest readable send time of any number, and its y is how
// many numbers had been delivered by then; only delivered rows with a readable done time count.
QList<QPointF> DeliveredOverTime(const TLstStatistics2& list, int points) {
    const QString delivered = DeliveryKindText(dkDelivered);
    std::optional<qint64> first;
    std::vector<qint64> done;
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const auto sent = ServiceTimeSeconds(list.SentDate.at(i));
        if (sent && (!first || *sent < *first))
            first = sent;
        if (list.Status.at(i) != delivered)
            continue;
        if (const auto at = ServiceTimeSeconds(list.DoneDate.at(i)))
            done.push_back(*at);
    }
    // No send time, no delivery or fewer than two points gives an empty curve.
    if (!first || done.empty() || points < 2)
        return {};
    qint64 last = *first;
    for (const qint64 at : done)
        last = std::max(last, at);
    // Counted into buckets, not sorted: a million deliveries stay linear.
    const qint64 span = std::max<qint64>(last - *first, 1);
    std::vector<qint64> buckets(size_t(points), 0);
    for (const qint64 at : done) {
        // Each delivery falls into a bucket in proportion to its time: with a span of 100 s and 11
        // points, a delivery at 55 s goes to bucket 55 * 10 / 100 = 5. The clamp keeps deliveries
        // timed before the first send in bucket 0.
        const qint64 step = std::clamp<qint64>((at - *first) * (points - 1) / span, 0, points - 1);
        ++buckets[size_t(step)];
    }
    // The curve opens at (0, 0), followed by one point per bucket with the running sum, so it has
    // points + 1 entries and its last y is the number of deliveries counted.
    QList<QPointF> curve{{0.0, 0.0}};
    qint64 total = 0;
    for (int step = 0; step < points; ++step) {
        total += buckets[size_t(step)];
        curve.append({double(span) * step / (points - 1), double(total)});
    }
    return curve;
}

namespace {

// A name in lines of at most `width` characters, broken at blanks (a longer
// word is cut); past `maxLines` the last line ends with an ellipsis.
QStringList WrapName(const QString& name, int width, int maxLines) {
    QStringList lines;
    QString line;
    const auto flush = [&] {
        if (!line.isEmpty())
            lines.append(line);
        line.clear();
    };
    // Words longer than the width are cut into width-sized pieces. With width 5, "abcdefghij kl"
    // becomes "abcde", "fghij" and "kl".
    for (QString word : name.simplified().split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width)
            flush();
        while (word.size() > width) {
            flush();
            lines.append(word.left(width));
            word = word.mid(width);
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    flush();
    if (lines.size() > maxLines) {
        lines = lines.mid(0, maxLines);
        QString& last = lines.last();
        // One character is dropped so that the line with the ellipsis still fits the width.
        last = last.left(width - 1) + u'\u2026';
    }
    return lines;
}

} // namespace

QStringList CampaignChartLabels(const QStringList& names, const QStringList& dates, int width) {
    // The name to the minute: what the list shows of a campaign.
    const auto when = [&dates](qsizetype i, int length) {
        const QString date = dates.value(i);
        // A date starting with "0000" (a campaign not started) adds no date lines.
        return date.startsWith(QStringLiteral("0000")) ? QString() : date.left(length);
    };
    QStringList labels;
    labels.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        QStringList lines = WrapName(names.at(i), width, 3);
        // The day and the time on lines of their own: upright labels take
        // the height of their longest line.
        if (const QString date = when(i, 16); !date.isEmpty())
            lines << date.left(10) << date.mid(11);
        // Each line is escaped before the lines are joined with "<br>", so characters in a name
        // are not taken as markup.
        for (QString& line : lines)
            line = line.toHtmlEscaped();
        labels.append(lines.join(QStringLiteral("<br>")));
    }
    // Started in the same minute: the seconds too.
    QHash<QString, int> seen;
    for (const QString& label : std::as_const(labels))
        ++seen[label];
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString date = when(i, 19);
        // Only labels that still repeat gain the seconds, which are ":ss", the characters from
        // index 16 on of a full time.
        if (seen.value(labels.at(i)) > 1 && date.size() == 19)
            labels[i] += date.mid(16);
    }
    // Whatever still repeats is numbered, each number a label of its own.
    QSet<QString> taken(labels.cbegin(), labels.cend());
    QSet<QString> first;
    for (QString& label : labels) {
        if (!first.contains(label)) {
            first.insert(label);
            continue;
        }
        // The first label of each kind stays as it is; later ones get " #2", " #3" and so on,
        // skipping any number another label already holds.
        int n = 2;
        while (taken.contains(label + QStringLiteral(" #") + QString::number(n)))
            ++n;
        label += QStringLiteral(" #") + QString::number(n);
        taken.insert(label);
    }
    return labels;
}

QString CampaignChartTip(const QString& name, const QString& date, qint64 sent, qint64 delivered) {
    return QStringList{name, date,
                       LangText("Statistics", "column04", "Sent") + QStringLiteral(": ") +
                           QString::number(sent),
                       LangText("Statistics", "column05", "Delivered") + QStringLiteral(": ") +
                           QString::number(delivered)}
        .join(u'\n');
}

bool CampaignChartLogScale(const QList<qint64>& values) {
    // A log scale is chosen when some positive value is below a fiftieth of the largest; with a
    // top of 1000, a value of 19 qualifies since 19 * 50 = 950 < 1000.
    const qint64 top = values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
    return std::any_of(values.cbegin(), values.cend(),
                       [top](qint64 v) { return v > 0 && v * 50 < top; });
}

TWholeAxis WholeAxis(double top, int maxSteps) {
    TWholeAxis axis;
    // A top below 1 is treated as 1, and at least one step is allowed.
    const double target = std::max(top, 1.0);
    maxSteps = std::max(maxSteps, 1);
    // The smallest step of 1, 2 or 5 times a power of ten that needs no more steps.
    for (qint64 power = 1;; power *= 10) {
        for (const qint64 factor : {1, 2, 5}) {
            const qint64 step = factor * power;
            const auto steps = qint64(std::ceil(target / double(step)));
            if (steps <= maxSteps || power > qint64(1e15)) {
                axis.step = step;
                axis.max = std::max<qint64>(steps, 1) * step;
                return axis;
            }
        }
    }
}

TTimeAxis TimeAxisFor(double spanSeconds, int maxSteps) {
    struct TUnit {
        qint64 seconds;
        const char* key;
        const char* name;
    };
    static constexpr TUnit kUnits[] = {{1, "ChartSeconds", "seconds"},
                                       {60, "ChartMinutes", "minutes"},
                                       {3600, "ChartHours", "hours"},
                                       {86400, "ChartDays", "days"}};
    // The largest unit the span fills twice over, so the steps stay whole.
    const TUnit* unit = &kUnits[0];
    // A span of 150 s fills two minutes (120 s) but not two hours, so it is measured in minutes,
    // and the axis is built over 2.5 units.
    for (const TUnit& u : kUnits)
        if (spanSeconds >= 2.0 * double(u.seconds))
            unit = &u;
    TTimeAxis time;
    time.unitSeconds = unit->seconds;
    time.unit = LangText("Statistics", unit->key, unit->name);
    time.axis = WholeAxis(spanSeconds / double(unit->seconds), maxSteps);
    return time;
}
