#pragma once

#include "service/action.h"

// Delivery of the messages of a campaign.
TServiceAction<TLstStatistics2> GetCampaignDeliveryStatsAction(const QString& id);

// For the windows that have not moved to the session yet.
bool StartAPI3GetCampaignDeliveryStats(const QString& publicKey, const QString& privateKey,
                                       QObject* context, TRequestHandler handler, const QString& id,
                                       int& code);
bool CallAPI3GetCampaignDeliveryStats(const QString& login, const QString& password,
                                      QObject* context, TRequestHandler handler, const QString& id,
                                      int& code);
bool CallAPI3GetCampaignDeliveryStats(const QString& login, const QString& password,
                                      QObject* context, TBytesHandler handler, const QString& id,
                                      int& code);
