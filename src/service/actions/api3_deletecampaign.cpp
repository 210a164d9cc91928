#include "service/actions/api3_deletecampaign.h"

#include "service/apikeys.h"

namespace {

bool ParseCampaignId(const QString& text, qint32& id) {
    bool ok = false;
    id = text.toInt(&ok);
    return ok;
}

} // namespace

TAPI3DeleteCampaign::TAPI3DeleteCampaign(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3DeleteCampaign::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("id"), QString::number(m_iCampaignID),
                   m_iCampaignID != 0 ? TAPI3Param::Sent : TAPI3Param::SignedOnly}});
}

bool StartAPI3DeleteCampaign(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& campaignId, int& code) {
    qint32 id = 0;
    if (!ParseCampaignId(campaignId, id))
        return RefuseStart(code);
    auto* request = new TAPI3DeleteCampaign(publicKey, privateKey);
    request->m_iCampaignID = id;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3DeleteCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& campaignId, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3DeleteCampaign(publicKey, privateKey, context, std::move(handler), campaignId,
                                   code);
}
