#pragma once

#include "service/action.h"

// Adds a phone (by its id in a book, or as a number) to the exceptions; the
// JSON text of the new exception's id. Refused without idPhone and phone.
TServiceAction<QString> AddPhoneToExceptionsAction(const QString& idPhone, const QString& phone,
                                                   const QString& reason);

// For the windows that have not moved to the session yet.
bool CallAPI3AddPhoneToExceptions(const QString& login, const QString& password, QObject* context,
                                  TRequestHandler handler, const QString& idPhone,
                                  const QString& phone, const QString& reason, int& code);
