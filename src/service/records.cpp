#include "records.h"

TLstTimeZone TimeZones;
QString CurrencySign;
