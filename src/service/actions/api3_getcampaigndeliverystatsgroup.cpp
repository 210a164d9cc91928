#include "service/actions/api3_getcampaigndeliverystatsgroup.h"

TServiceAction<TLstStatistics2> GetCampaignDeliveryStatsGroupAction(const QStringList& ids) {
    return {{QStringLiteral("getCampaignDeliveryStatsGroup"),
             {KeyParam(), SumParam(), {QStringLiteral("id"), ids.join(u',')}},
             true},
            ParseDeliveryStats};
}

bool CallAPI3GetCampaignDeliveryStatsGroup(const QString& login, const QString& password,
                                           QObject* context, TRequestHandler handler,
                                           const QStringList& ids, int& code) {
    return CallForm(GetCampaignDeliveryStatsGroupAction(ids).form, login, password, context,
                    std::move(handler), code);
}

bool CallAPI3GetCampaignDeliveryStatsGroup(const QString& login, const QString& password,
                                           QObject* context, TBytesHandler handler,
                                           const QStringList& ids, int& code) {
    return CallForm(GetCampaignDeliveryStatsGroupAction(ids).form, login, password, context,
                    std::move(handler), code);
}
