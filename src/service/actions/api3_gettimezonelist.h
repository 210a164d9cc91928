#pragma once

#include "service/action.h"

// Every time zone the service knows.
TServiceAction<TLstTimeZone> GetTimeZoneListAction();

// For the windows that have not moved to the session yet.
bool StartAPI3GetTimeZoneList(const QString& publicKey, const QString& privateKey, QObject* context,
                              TRequestHandler handler, int& code);
bool CallAPI3GetTimeZoneList(const QString& login, const QString& password, QObject* context,
                             TRequestHandler handler, int& code);
bool CallAPI3GetTimeZoneList(const QString& login, const QString& password, QObject* context,
                             TBytesHandler handler, int& code);
