#pragma once

#include "service/action.h"

// Delivery of the messages of several campaigns; the ids travel comma-separated.
// A campaign of a million numbers answers about 80 MB.
TServiceAction<TLstStatistics2> GetCampaignDeliveryStatsGroupAction(const QStringList& ids);
