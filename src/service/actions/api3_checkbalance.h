#pragma once

#include "service/action.h"

// The account's balance; currency (if given) asks for it in that currency.
TServiceAction<TAmount> CheckBalanceAction(const QString& currency);

// For the windows that have not moved to the session yet.
bool CallAPI3CheckBalance(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& currency, int& code);
