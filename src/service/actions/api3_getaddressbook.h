#pragma once

#include "service/action.h"

// The online books, or the one with idAddressBook.
TServiceAction<TPhoneBookList> GetAddressBookAction(const QString& idAddressBook);

// For the windows that have not moved to the session yet.
bool CallAPI3GetAddressBook(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& idAddressBook, int& code);
bool CallAPI3GetAddressBook(const QString& login, const QString& password, QObject* context,
                            TBytesHandler handler, const QString& idAddressBook, int& code);
