#pragma once

#include "service/action.h"

// Sets the account's currency; true when the service made the change.
TServiceAction<bool> SetCurrencyAction(const QString& currency);
