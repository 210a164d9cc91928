#pragma once

#include "service/action.h"

// The account's time zone ID.
TServiceAction<QString> GetTimeZoneAction();

// For the windows that have not moved to the session yet.
bool StartAPI3GetTimeZone(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, int& code);
bool CallAPI3GetTimeZone(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, int& code);
