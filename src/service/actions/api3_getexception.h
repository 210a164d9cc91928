#pragma once

#include "service/action.h"

// The account's exceptions, narrowed by exception id, phone or address book.
TServiceAction<TLstExceptions> GetExceptionAction(const QString& idException, const QString& phone,
                                                  const QString& idAddresBook);

// For the windows that have not moved to the session yet.
bool CallAPI3GetException(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& idException, const QString& phone,
                          const QString& idAddresBook, int& code);
bool CallAPI3GetException(const QString& login, const QString& password, QObject* context,
                          TBytesHandler handler, const QString& idException, const QString& phone,
                          const QString& idAddresBook, int& code);
