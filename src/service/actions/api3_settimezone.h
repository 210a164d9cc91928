#pragma once

#include "service/action.h"

// Sets the account's time zone; true when the service made the change.
TServiceAction<bool> SetTimeZoneAction(const QString& zone);
