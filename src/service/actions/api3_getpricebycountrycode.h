#pragma once

#include "service/action.h"

// The price of smsCount messages to a country.
TServiceAction<TAmount> GetPriceByCountryCodeAction(const QString& countryCode, qint32 smsCount);

// For the windows that have not moved to the session yet.
bool StartAPI3GetPriceByCountryCode(const QString& publicKey, const QString& privateKey,
                                    QObject* context, TRequestHandler handler,
                                    const QString& countryCode, qint32 smsCount, int& code);
bool CallAPI3GetPriceByCountryCode(const QString& login, const QString& password, QObject* context,
                                   TRequestHandler handler, const QString& countryCode,
                                   qint32 smsCount, int& code);
