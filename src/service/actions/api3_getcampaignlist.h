#pragma once

#include "service/api3_key.h"

// A page of the campaign list, newest first. A negative from or offset is left
// out of the form but still signed.
class TAPI3GetCampaignList : public TAPI3Key {
    Q_OBJECT
public:
    TAPI3GetCampaignList(const QString& strPublicKey, const QString& strPrivateKey, qint32 from,
                         qint32 offset);

    qint32 m_From;
    qint32 m_Offset;

protected:
    QString GetActionName() const override { return QStringLiteral("getCampaignList"); }
    TFormLines GetParams() const override;
    bool IsListAnswer() const override { return true; }
};

bool StartAPI3GetCampaignList(const QString& publicKey, const QString& privateKey, QObject* context,
                              TRequestHandler handler, qint32 from, qint32 offset, int& code);
bool CallAPI3GetCampaignList(const QString& login, const QString& password, QObject* context,
                             TRequestHandler handler, qint32 from, qint32 offset, int& code);
// The answer as bytes, for the list decoders.
bool CallAPI3GetCampaignList(const QString& login, const QString& password, QObject* context,
                             TBytesHandler handler, qint32 from, qint32 offset, int& code);
