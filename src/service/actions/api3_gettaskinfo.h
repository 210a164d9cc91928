#pragma once

#include "service/action.h"

// State of single messages; the ids travel comma-separated.
TServiceAction<TLstTaskInfo> GetTaskInfoAction(const QStringList& ids);

// For the windows that have not moved to the session yet.
bool StartAPI3GetTaskInfo(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QStringList& ids, int& code);
bool CallAPI3GetTaskInfo(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QStringList& ids, int& code);
bool CallAPI3GetTaskInfo(const QString& login, const QString& password, QObject* context,
                         TBytesHandler handler, const QStringList& ids, int& code);
