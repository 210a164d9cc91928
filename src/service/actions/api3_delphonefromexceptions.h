#pragma once

#include "service/action.h"

// Removes an exception by its id, phone id or phone; true only when the service
// reports success. Refused without any of them.
TServiceAction<bool> DelPhoneFromExceptionsAction(const QString& idPhone, const QString& phone,
                                                  const QString& idException);

// For the windows that have not moved to the session yet.
bool CallAPI3DelPhoneFromExceptions(const QString& login, const QString& password, QObject* context,
                                    TRequestHandler handler, const QString& idPhone,
                                    const QString& phone, const QString& idException, int& code);
