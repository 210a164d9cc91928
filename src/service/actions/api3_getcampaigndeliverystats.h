#pragma once

#include "service/api3_key.h"

// Delivery of the messages of one campaign. The views ask through the group form;
// the command-line client starts this one.
class TAPI3GetCampaignDeliveryStats : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_ID MEMBER m_strID)
public:
    TAPI3GetCampaignDeliveryStats(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strID;

protected:
    QString GetActionName() const override { return QStringLiteral("getCampaignDeliveryStats"); }
    TFormLines GetParams() const override;
    bool IsListAnswer() const override { return true; }
};

bool StartAPI3GetCampaignDeliveryStats(const QString& publicKey, const QString& privateKey,
                                       QObject* context, TRequestHandler handler, const QString& id,
                                       int& code);
bool CallAPI3GetCampaignDeliveryStats(const QString& login, const QString& password,
                                      QObject* context, TRequestHandler handler, const QString& id,
                                      int& code);
// The answer as bytes, for the list decoders.
bool CallAPI3GetCampaignDeliveryStats(const QString& login, const QString& password,
                                      QObject* context, TBytesHandler handler, const QString& id,
                                      int& code);
