#pragma once

#include "service/action.h"

// Deletes a campaign; refused when campaignId is no integer. True when the
// service answered successful.
TServiceAction<bool> DeleteCampaignAction(const QString& campaignId);

// For the windows that have not moved to the session yet.
bool StartAPI3DeleteCampaign(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& campaignId, int& code);
bool CallAPI3DeleteCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& campaignId, int& code);
