#pragma once

#include "service/action.h"

// Delivery of the messages of a campaign.
TServiceAction<TLstStatistics2> GetCampaignDeliveryStatsAction(const QString& id);
