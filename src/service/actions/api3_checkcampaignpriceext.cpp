#include "service/actions/api3_checkcampaignpriceext.h"

#include "service/apikeys.h"

TAPI3CheckCampaignPriceExt::TAPI3CheckCampaignPriceExt(const QString& strPublicKey,
                                                       const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3CheckCampaignPriceExt::GetParams() const {
    return Lines({{QStringLiteral("sendOption"), m_SendOption},
                  KeyParam(),
                  SumParam(),
                  {QStringLiteral("sender"), m_strSender},
                  {QStringLiteral("text"), m_strText},
                  {QStringLiteral("list_id"), m_strListID},
                  {QStringLiteral("lng"), m_strLang}});
}

bool StartAPI3CheckCampaignPriceExt(const QString& publicKey, const QString& privateKey,
                                    QObject* context, TRequestHandler handler,
                                    const QString& sender, const QString& text,
                                    const QString& listId, const QString& sendOption,
                                    const QString& lang, int& code) {
    auto* request = new TAPI3CheckCampaignPriceExt(publicKey, privateKey);
    request->m_strSender = sender;
    request->m_strText = text;
    request->m_strListID = listId;
    request->m_SendOption = sendOption;
    request->m_strLang = lang;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3CheckCampaignPriceExt(const QString& login, const QString& password, QObject* context,
                                   TRequestHandler handler, const QString& sender,
                                   const QString& text, const QString& listId,
                                   const QString& sendOption, const QString& lang, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3CheckCampaignPriceExt(publicKey, privateKey, context, std::move(handler),
                                          sender, text, listId, sendOption, lang, code);
}
