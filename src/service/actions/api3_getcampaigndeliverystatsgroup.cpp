/*
 * Builds getCampaignDeliveryStatsGroup with the ids joined by commas into one "id" field, read by
 * ParseDeliveryStats.
 */
#include "service/actions/api3_getcampaigndeliverystatsgroup.h"

TServiceAction<TLstStatistics2> GetCampaignDeliveryStatsGroupAction(const QStringList& ids) {
    return {{QStringLiteral("getCampaignDeliveryStatsGroup"),
             {KeyParam(), SumParam(), {QStringLiteral("id"), ids.join(u',')}},
             true},
            ParseDeliveryStats};
}
