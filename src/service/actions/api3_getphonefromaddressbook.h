#pragma once

#include "service/action.h"

// The phones of an online book, or the one with idPhone (which is no list: its
// answer is held to kSmallAnswerBytes).
TServiceAction<TPhoneList> GetPhoneFromAddressBookAction(const QString& idAddressBook,
                                                         const QString& idPhone);

// For the windows that have not moved to the session yet.
bool CallAPI3GetPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code);
bool CallAPI3GetPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TBytesHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code);
