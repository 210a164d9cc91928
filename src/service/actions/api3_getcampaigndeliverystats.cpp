#include "service/actions/api3_getcampaigndeliverystats.h"

TServiceAction<TLstStatistics2> GetCampaignDeliveryStatsAction(const QString& id) {
    return {{QStringLiteral("getCampaignDeliveryStats"),
             {KeyParam(), SumParam(), {QStringLiteral("id"), id}},
             true},
            ParseDeliveryStats};
}
