#pragma once

#include "service/action.h"

// The online books, or the one with idAddressBook.
TServiceAction<TPhoneBookList> GetAddressBookAction(const QString& idAddressBook);
