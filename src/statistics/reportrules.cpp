/*
 * Turns the delivery report's raw service values into the text it shows. Times of the fixed
 * "yyyy-MM-dd HH:mm:ss" form are parsed into a count of seconds, shifted by the offset read from
 * the user's zone setting and written back in the same form. The time from sending to delivery is
 * the difference of two such counts. Also cuts the ids of a refresh into batches the size of one
 * request.
 */
#include "statistics/reportrules.h"

#include <QDate>
#include <QStringView>

#include <algorithm>
#include <optional>

namespace {

// Seconds of a "yyyy-MM-dd HH:mm:ss" time counted from the calendar's start;
// read by hand, as a report redraws many thousands of them at once.
std::optional<qint64> ReadTime(QStringView text) {
    // Length and separator positions are checked first. number() gives -1 for any non-digit, so
    // QDate and the range checks below reject it.
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' ||
        text[13] != u':' || text[16] != u':')
        return std::nullopt;
    auto number = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return -1;
            value = value * 10 + (text[i].unicode() - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59)
        return std::nullopt;
    // Julian day times 86400 plus the seconds of the day: the same time one day later is exactly
    // 86400 greater, so the difference of two values is a span in seconds.
    return date.toJulianDay() * 86400 + hour * 3600 + minute * 60 + second;
}

QString WriteTime(qint64 seconds) {
    const QDate date = QDate::fromJulianDay(seconds / 86400);
    const qint64 rest = seconds % 86400;
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
}

bool IsNoTime(const QString& text) {
    return text.isEmpty() || text == u'0' ||
           text.compare(QLatin1StringView("0000-00-00 00:00:00"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool ReadZoneOffset(const QString& zone, int& minutes) {
    qsizetype sign = 0;
    // Finds the first '+' or '-'. The offset runs from there to the next space, so "GMT-3:30
    // extra" reads "-3:30".
    while (sign < zone.size() && zone[sign] != u'+' && zone[sign] != u'-')
        ++sign;
    if (sign == zone.size())
        return false;
    const QString offset = zone.mid(sign).section(u' ', 0, 0);
    const QString digits = offset.mid(1);
    bool okHours = false;
    bool okMinutes = true;
    int hours = 0;
    int mins = 0;
    const qsizetype colon = digits.indexOf(u':');
    if (colon < 0) {
        hours = digits.toInt(&okHours);
    } else {
        hours = digits.left(colon).toInt(&okHours);
        mins = digits.mid(colon + 1).toInt(&okMinutes);
    }
    if (!okHours || !okMinutes || hours < 0 || hours > 24 || mins < 0 || mins > 59)
        return false;
    // "GMT-3:30" gives hours 3 and minutes 30, so minutes is -(3*60+30) = -210; "UTC+2" gives 120.
    minutes = (hours * 60 + mins) * (offset.startsWith(u'-') ? -1 : 1);
    return true;
}

TShownZone ReportZone(const QString& userZone, const TShownZone& computer) {
    int minutes = 0;
    if (!ReadZoneOffset(userZone, minutes))
        return {};
    // The computer's zone id is kept only when its offset matches exactly; otherwise the id is
    // empty and only the offset is given.
    return {minutes == computer.offsetMinutes ? computer.id : QString(), minutes};
}

QString ReportTime(const QString& serviceTime, const QString& userZone) {
    if (IsNoTime(serviceTime))
        return {};
    int minutes = 0;
    if (userZone.isEmpty() || !ReadZoneOffset(userZone, minutes))
        return serviceTime;
    const std::optional<qint64> time = ReadTime(serviceTime);
    // A time that does not parse is returned as it came, unshifted.
    return time ? WriteTime(*time + qint64(minutes) * 60) : serviceTime;
}

QString ReportSpeed(const QString& sent, const QString& done) {
    const std::optional<qint64> from = ReadTime(QStringView(sent).trimmed());
    const std::optional<qint64> to = ReadTime(QStringView(done).trimmed());
    if (!from || !to)
        return {};
    // A done time earlier than the sent time shows as 0.
    return QString::number(std::max<qint64>(0, *to - *from));
}

QList<QStringList> TaskInfoBatches(const QStringList& ids, int perRequest) {
    QList<QStringList> batches;
    // mid() clips the last batch: 250 ids at 100 per request give batches of 100, 100 and 50.
    for (qsizetype start = 0; start < ids.size(); start += perRequest)
        batches.append(ids.mid(start, perRequest));
    return batches;
}
