#include "service/actions/api3_checkcampaignprice.h"

#include "service/apikeys.h"

TAPI3CheckCampaignPrice::TAPI3CheckCampaignPrice(const QString& strPublicKey,
                                                 const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3CheckCampaignPrice::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("sender"), m_strSender},
                  {QStringLiteral("text"), m_strText},
                  {QStringLiteral("list_id"), m_strListID}});
}

bool StartAPI3CheckCampaignPrice(const QString& publicKey, const QString& privateKey,
                                 QObject* context, TRequestHandler handler, const QString& sender,
                                 const QString& text, const QString& listId, int& code) {
    auto* request = new TAPI3CheckCampaignPrice(publicKey, privateKey);
    request->m_strSender = sender;
    request->m_strText = text;
    request->m_strListID = listId;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3CheckCampaignPrice(const QString& login, const QString& password, QObject* context,
                                TRequestHandler handler, const QString& sender, const QString& text,
                                const QString& listId, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3CheckCampaignPrice(publicKey, privateKey, context, std::move(handler), sender,
                                       text, listId, code);
}
