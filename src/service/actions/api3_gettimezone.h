#pragma once

#include "service/action.h"

// The account's time zone ID.
TServiceAction<QString> GetTimeZoneAction();
