#pragma once

#include <QString>

#include <optional>

// Which zone a window shows its times in. Each window keeps its own (the Pro
// views the account's, the Lite report the computer's); where the two differ a
// time could be read in the wrong one, so its caption names the zone.

// A zone times are shown in: the service's or the system's id ("Europe/Kyiv";
// empty when there is none) and its offset east of UTC in minutes.
struct TShownZone {
    QString id;
    int offsetMinutes = 0;
    bool operator==(const TShownZone&) const = default;
};

// "Kyiv, UTC+2", "Kolkata, UTC+5:30", "UTC-3": the city of the id, when it
// names one, and the offset.
QString ZoneName(const TShownZone& zone);

// The caption of times shown in `shown`, naming it wherever it could be taken
// for another: when the account's zone is not known or its offset is not the
// computer's, or when the times are in neither (loaded before the account's
// zone changed). "Date (Kyiv, UTC+2)", "Start time (UTC+5:30):"; the caption
// alone where all three agree.
QString ZonedCaption(const QString& caption, const TShownZone& shown,
                     const std::optional<TShownZone>& account, int computerOffsetMinutes);

// The account's zone once the service has told it (TimeZones).
std::optional<TShownZone> KnownAccountZone();
// What service times are shifted by now: the account's zone, UTC until it is known.
TShownZone ShownAccountZone();
// The computer's zone now.
TShownZone ComputerZone();
// ZonedCaption with the program's zones.
QString ZonedCaption(const QString& caption, const TShownZone& shown);
