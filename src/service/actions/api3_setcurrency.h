#pragma once

#include "service/action.h"

// Sets the account's currency; true when the service made the change.
TServiceAction<bool> SetCurrencyAction(const QString& currency);

// For the windows that have not moved to the session yet.
bool StartAPI3SetCurrency(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QString& currency, int& code);
bool CallAPI3SetCurrency(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QString& currency, int& code);
