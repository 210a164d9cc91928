#pragma once

#include "service/action.h"

// Delivery of the messages of a campaign.
TServiceAction<TLstStatistics2> GetCampaignDeliveryStatsAction(const QString& id);
// The same request, answered with the service's own status of each message: a
// watch counts them without the list's texts and times.
TServiceAction<QStringList> GetCampaignDeliveryStatusesAction(const QString& id);
