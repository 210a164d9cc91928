#pragma once

#include "service/action.h"

// Changes a phone of an online book and its variables; true when the service
// did.
TServiceAction<bool> EditPhoneAction(const QString& idPhone, const QString& phone,
                                     const QString& variables);
