#pragma once

#include "service/action.h"

// Adds one phone with its variables, or several: a phone field with line breaks
// holds one phone per line and the variables field one value line per phone.
// The new phone's id (of several phones, their JSON array).
TServiceAction<QString> AddPhoneToAddressBookAction(const QString& idAddressBook,
                                                    const QString& phone, const QString& variables);

// The same with one list item per line.
TServiceAction<QString> AddPhoneToAddressBookAction(const QString& idAddressBook,
                                                    const QStringList& phones,
                                                    const QStringList& variables);
