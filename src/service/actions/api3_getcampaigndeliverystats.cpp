#include "service/actions/api3_getcampaigndeliverystats.h"

TServiceAction<TLstStatistics2> GetCampaignDeliveryStatsAction(const QString& id) {
    return {{QStringLiteral("getCampaignDeliveryStats"),
             {KeyParam(), SumParam(), {QStringLiteral("id"), id}},
             true},
            ParseDeliveryStats};
}

bool StartAPI3GetCampaignDeliveryStats(const QString& publicKey, const QString& privateKey,
                                       QObject* context, TRequestHandler handler, const QString& id,
                                       int& code) {
    return StartForm(GetCampaignDeliveryStatsAction(id).form, {publicKey, privateKey}, context,
                     std::move(handler), code);
}

bool CallAPI3GetCampaignDeliveryStats(const QString& login, const QString& password,
                                      QObject* context, TRequestHandler handler, const QString& id,
                                      int& code) {
    return CallForm(GetCampaignDeliveryStatsAction(id).form, login, password, context,
                    std::move(handler), code);
}

bool CallAPI3GetCampaignDeliveryStats(const QString& login, const QString& password,
                                      QObject* context, TBytesHandler handler, const QString& id,
                                      int& code) {
    return CallForm(GetCampaignDeliveryStatsAction(id).form, login, password, context,
                    std::move(handler), code);
}
