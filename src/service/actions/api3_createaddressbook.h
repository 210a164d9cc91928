#pragma once

#include "service/action.h"

// Creates an online book; without a name it is named after the local time, to
// the millisecond. The new book's id.
TServiceAction<QString> CreateAddressBookAction(const QString& name, const QString& description);

// For the windows that have not moved to the session yet.
bool CallAPI3CreateAddressBook(const QString& login, const QString& password, QObject* context,
                               TRequestHandler handler, const QString& name,
                               const QString& description, int& code);
