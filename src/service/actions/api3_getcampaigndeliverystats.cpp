/*
 * Both actions send the same getCampaignDeliveryStats form, built once in DeliveryStatsForm. They
 * differ only in their parser: ParseDeliveryStats for full rows, ParseDeliveryStatuses for the
 * status strings alone.
 */
#include "service/actions/api3_getcampaigndeliverystats.h"

namespace {

TActionForm DeliveryStatsForm(const QString& id) {
    return {QStringLiteral("getCampaignDeliveryStats"),
            {KeyParam(), SumParam(), {QStringLiteral("id"), id}},
            true};
}

} // namespace

TServiceAction<TLstStatistics2> GetCampaignDeliveryStatsAction(const QString& id) {
    return {DeliveryStatsForm(id), ParseDeliveryStats};
}

TServiceAction<QStringList> GetCampaignDeliveryStatusesAction(const QString& id) {
    return {DeliveryStatsForm(id), ParseDeliveryStatuses};
}
