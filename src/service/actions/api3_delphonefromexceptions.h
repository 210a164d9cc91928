#pragma once

#include "service/action.h"

// Removes an exception by its id, phone id or phone; true only when the service
// reports success. Refused without any of them.
TServiceAction<bool> DelPhoneFromExceptionsAction(const QString& idPhone, const QString& phone,
                                                  const QString& idException);
