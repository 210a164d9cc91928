#pragma once

#include "service/actions/api3_getcampaigndeliverystats.h"

// Delivery of the messages of several campaigns; the ids travel comma-separated.
class TAPI3GetCampaignDeliveryStatsGroup : public TAPI3GetCampaignDeliveryStats {
    Q_OBJECT
public:
    TAPI3GetCampaignDeliveryStatsGroup(const QString& strPublicKey, const QString& strPrivateKey);

protected:
    QString GetActionName() const override {
        return QStringLiteral("getCampaignDeliveryStatsGroup");
    }
};

bool StartAPI3GetCampaignDeliveryStatsGroup(const QString& publicKey, const QString& privateKey,
                                            QObject* context, TRequestHandler handler,
                                            const QStringList& ids, int& code);
bool CallAPI3GetCampaignDeliveryStatsGroup(const QString& login, const QString& password,
                                           QObject* context, TRequestHandler handler,
                                           const QStringList& ids, int& code);
// The answer as bytes: a campaign of a million numbers answers about 80 MB.
bool CallAPI3GetCampaignDeliveryStatsGroup(const QString& login, const QString& password,
                                           QObject* context, TBytesHandler handler,
                                           const QStringList& ids, int& code);
