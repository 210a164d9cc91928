#pragma once

#include "service/action.h"

// Removes phones from an online book; the ids travel comma-separated. True
// when the service did.
TServiceAction<bool> DelPhoneFromAddressBookGroupAction(const QString& idAddressBook,
                                                        const QStringList& idPhones);

// For the windows that have not moved to the session yet.
bool CallAPI3DelPhoneFromAddressBookGroup(const QString& login, const QString& password,
                                          QObject* context, TRequestHandler handler,
                                          const QString& idAddressBook, const QStringList& idPhones,
                                          int& code);
