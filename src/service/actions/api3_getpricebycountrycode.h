#pragma once

#include "service/action.h"

// The price of smsCount messages to a country.
TServiceAction<TAmount> GetPriceByCountryCodeAction(const QString& countryCode, qint32 smsCount);
