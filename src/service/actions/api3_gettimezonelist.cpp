/*
 * Builds gettimezonelist, a list request (third form field true) read by ParseTimeZoneList.
 */
#include "service/actions/api3_gettimezonelist.h"

TServiceAction<TLstTimeZone> GetTimeZoneListAction() {
    return {{QStringLiteral("gettimezonelist"), {KeyParam(), SumParam()}, true}, ParseTimeZoneList};
}
