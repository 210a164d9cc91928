#pragma once

#include "service/action.h"

// Removes one phone (idPhone) or every phone from an online book; true when
// the service did.
TServiceAction<bool> DelPhoneFromAddressBookAction(const QString& idAddressBook,
                                                   const QString& idPhone);

// For the windows that have not moved to the session yet.
bool StartAPI3DelPhoneFromAddressBook(const QString& publicKey, const QString& privateKey,
                                      QObject* context, TRequestHandler handler,
                                      const QString& idAddressBook, const QString& idPhone,
                                      int& code);
bool CallAPI3DelPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code);
