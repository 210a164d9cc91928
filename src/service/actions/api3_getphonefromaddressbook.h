#pragma once

#include "service/action.h"

// The phones of an online book, or the one with idPhone (which is no list: its
// answer is held to kSmallAnswerBytes).
TServiceAction<TPhoneList> GetPhoneFromAddressBookAction(const QString& idAddressBook,
                                                         const QString& idPhone);
