#pragma once

#include "service/action.h"

// Removes one phone (idPhone) or every phone from an online book; true when
// the service did.
TServiceAction<bool> DelPhoneFromAddressBookAction(const QString& idAddressBook,
                                                   const QString& idPhone);
