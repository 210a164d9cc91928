#pragma once

#include "service/action.h"

// The account's balance; currency (if given) asks for it in that currency.
TServiceAction<TAmount> CheckBalanceAction(const QString& currency);
