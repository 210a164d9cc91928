#pragma once

#include "service/action.h"

// Delivery of the messages of several campaigns; the ids travel comma-separated.
// A campaign of a million numbers answers about 80 MB.
TServiceAction<TLstStatistics2> GetCampaignDeliveryStatsGroupAction(const QStringList& ids);

// For the windows that have not moved to the session yet.
bool CallAPI3GetCampaignDeliveryStatsGroup(const QString& login, const QString& password,
                                           QObject* context, TRequestHandler handler,
                                           const QStringList& ids, int& code);
bool CallAPI3GetCampaignDeliveryStatsGroup(const QString& login, const QString& password,
                                           QObject* context, TBytesHandler handler,
                                           const QStringList& ids, int& code);
