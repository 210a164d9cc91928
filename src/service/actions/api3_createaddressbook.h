#pragma once

#include "service/action.h"

// Creates an online book; without a name it is named after the local time, to
// the millisecond. The new book's id.
TServiceAction<QString> CreateAddressBookAction(const QString& name, const QString& description);
