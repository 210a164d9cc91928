#pragma once

#include "service/action.h"

// The account's exceptions, narrowed by exception id, phone or address book.
TServiceAction<TLstExceptions> GetExceptionAction(const QString& idException, const QString& phone,
                                                  const QString& idAddresBook);
