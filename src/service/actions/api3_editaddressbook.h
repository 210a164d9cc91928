#pragma once

#include "service/action.h"

// Renames an online book or changes its description (an empty one is left as
// it is); true when the service did.
TServiceAction<bool> EditAddressBookAction(const QString& idAddressBook, const QString& newName,
                                           const QString& newDescr);
