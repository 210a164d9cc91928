#pragma once

#include "service/action.h"

// Renames an online book or changes its description (an empty one is left as
// it is); true when the service did.
TServiceAction<bool> EditAddressBookAction(const QString& idAddressBook, const QString& newName,
                                           const QString& newDescr);

// For the windows that have not moved to the session yet.
bool CallAPI3EditAddressBook(const QString& login, const QString& password, QObject* context,
                             TRequestHandler handler, const QString& idAddressBook,
                             const QString& newName, const QString& newDescr, int& code);
