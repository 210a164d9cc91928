#pragma once

#include "service/action.h"

// Sets the account's time zone; true when the service made the change.
TServiceAction<bool> SetTimeZoneAction(const QString& zone);

// For the windows that have not moved to the session yet.
bool StartAPI3SetTimeZone(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QString& zone, int& code);
bool CallAPI3SetTimeZone(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QString& zone, int& code);
