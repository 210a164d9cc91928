#pragma once

#include "service/action.h"

// Adds a phone (by its id in a book, or as a number) to the exceptions; the
// JSON text of the new exception's id. Refused without idPhone and phone.
TServiceAction<QString> AddPhoneToExceptionsAction(const QString& idPhone, const QString& phone,
                                                   const QString& reason);
