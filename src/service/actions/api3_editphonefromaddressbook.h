#pragma once

#include "service/action.h"

// Changes a phone of an online book and its variables; true when the service
// did.
TServiceAction<bool> EditPhoneAction(const QString& idPhone, const QString& phone,
                                     const QString& variables);

// For the windows that have not moved to the session yet.
bool CallAPI3EditPhoneFromAddressBook(const QString& login, const QString& password,
                                      QObject* context, TRequestHandler handler,
                                      const QString& idPhone, const QString& phone,
                                      const QString& variables, int& code);
