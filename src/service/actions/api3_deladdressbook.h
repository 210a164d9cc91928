#pragma once

#include "service/action.h"

// Deletes an online book; true when the service did.
TServiceAction<bool> DelAddressBookAction(const QString& idAddressBook);
