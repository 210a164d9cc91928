#pragma once

#include "service/api3_key.h"

// Deletes a campaign. Refused when the id is empty or not an integer; id 0 is
// left out of the form but signed.
class TAPI3DeleteCampaign : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(qint32 SMS_CampaignID MEMBER m_iCampaignID)
public:
    TAPI3DeleteCampaign(const QString& strPublicKey, const QString& strPrivateKey);

    qint32 m_iCampaignID = 0;

protected:
    QString GetActionName() const override { return QStringLiteral("deleteCampaign"); }
    TFormLines GetParams() const override;
};

bool StartAPI3DeleteCampaign(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& campaignId, int& code);
bool CallAPI3DeleteCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& campaignId, int& code);
