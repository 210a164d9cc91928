#pragma once

#include "service/action.h"
#include "service/sendtypes.h"

// The account's routes, their texts in language lang.
TServiceAction<TSendTypeList> GetSendTypesAction(const QString& lang);
