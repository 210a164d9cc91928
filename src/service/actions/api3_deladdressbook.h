#pragma once

#include "service/action.h"

// Deletes an online book; true when the service did.
TServiceAction<bool> DelAddressBookAction(const QString& idAddressBook);

// For the windows that have not moved to the session yet.
bool CallAPI3DelAddressBook(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& idAddressBook, int& code);
