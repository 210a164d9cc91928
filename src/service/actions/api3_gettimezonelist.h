#pragma once

#include "service/action.h"

// Every time zone the service knows.
TServiceAction<TLstTimeZone> GetTimeZoneListAction();
