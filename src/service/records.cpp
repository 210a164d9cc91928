/*
 * Defines the shared time-zone list and currency sign, and sets the account's zone.
 */
#include "service/records.h"

TLstTimeZone TimeZones;

void TLstTimeZone::SetUserZone(const QString& id) {
    UserZone = id;
    // An id missing from the list keeps the earlier offset; an offset of "7200" seconds becomes
    // 120 minutes.
    if (const qsizetype at = ID.indexOf(id); at >= 0)
        UserOffset = int(Offset.at(at).toLongLong() / 60);
}
QString CurrencySign;
