#pragma once

#include "service/action.h"
#include "service/sendtypes.h"

// The account's routes, their texts in language lang.
TServiceAction<TSendTypeList> GetSendTypesAction(const QString& lang);

// For the windows that have not moved to the session yet.
bool CallAPI3GetSendTypes(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& lang, int& code);
