#pragma once

#include "service/action.h"

// Removes phones from an online book; the ids travel comma-separated. True
// when the service did.
TServiceAction<bool> DelPhoneFromAddressBookGroupAction(const QString& idAddressBook,
                                                        const QStringList& idPhones);
