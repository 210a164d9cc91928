/*
 * Builds the zone names that captions carry, a city taken from the zone id plus a translated UTC
 * offset, and decides whether a caption needs one. The two-argument ZonedCaption supplies the
 * program's zones: the account's from TimeZones when its id is among the known ids, and the
 * computer's from the system.
 */
#include "service/zonename.h"

#include "core/veluralng.h"
#include "service/records.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>

namespace {

// The last part of a "Region/City" id; none for "UTC" or "Etc/GMT-3".
QString City(const QString& id) {
    if (!id.contains(u'/') || id.startsWith(QLatin1String("Etc/")))
        return {};
    // The id's last section, with underscores turned into spaces: "America/Argentina/Buenos_Aires"
    // gives "Buenos Aires".
    return id.section(u'/', -1).replace(u'_', u' ');
}

} // namespace

QString ZoneName(const TShownZone& zone) {
    QString offset;
    if (zone.offsetMinutes != 0) {
        // The sign is written once and the hours and minutes come from the magnitude: -210 gives
        // "-3:30", 120 gives "+2", and 0 leaves offset empty, so the result is plain "UTC".
        const int minutes = std::abs(zone.offsetMinutes);
        offset = (zone.offsetMinutes < 0 ? u'-' : u'+') + QString::number(minutes / 60);
        if (minutes % 60 != 0)
            offset += QStringLiteral(":%1").arg(minutes % 60, 2, 10, QChar(u'0'));
    }
    const QString utc = LangString(QStringLiteral("messages"), QStringLiteral("ZoneOffset"),
                                   QStringLiteral("UTC%1"))
                            .arg(offset);
    const QString city = City(zone.id);
    return city.isEmpty() ? utc : city + QStringLiteral(", ") + utc;
}

QString ZonedCaption(const QString& caption, const TShownZone& shown,
                     const std::optional<TShownZone>& account, int computerOffsetMinutes) {
    // Only offsets are compared, not ids, so two zones that share an offset count as the same.
    if (account && account->offsetMinutes == computerOffsetMinutes &&
        shown.offsetMinutes == computerOffsetMinutes)
        return caption;
    // "Start time:" keeps its colon at the end.
    const bool colon = caption.endsWith(u':');
    const QString named = LangString(QStringLiteral("messages"), QStringLiteral("ZonedCaption"),
                                     QStringLiteral("%1 (%2)"))
                              .arg(colon ? caption.chopped(1) : caption, ZoneName(shown));
    return colon ? named + u':' : named;
}

std::optional<TShownZone> KnownAccountZone() {
    if (TimeZones.UserZone.isEmpty() || !TimeZones.ID.contains(TimeZones.UserZone))
        return std::nullopt;
    return TShownZone{TimeZones.UserZone, TimeZones.UserOffset};
}

TShownZone ShownAccountZone() {
    // An unknown account zone becomes an empty id with TimeZones.UserOffset, so only the offset is
    // shown.
    return KnownAccountZone().value_or(TShownZone{{}, TimeZones.UserOffset});
}

TShownZone ComputerZone() {
    // This is the offset at this moment, with seconds dropped by the division.
    return {QString::fromUtf8(QTimeZone::systemTimeZoneId()),
            QDateTime::currentDateTime().offsetFromUtc() / 60};
}

QString ZonedCaption(const QString& caption, const TShownZone& shown) {
    return ZonedCaption(caption, shown, KnownAccountZone(), ComputerZone().offsetMinutes);
}
