#include "service/actions/api3_checkcampaignpricegroupext.h"

#include "service/apikeys.h"
#include "service/formencoding.h"

TAPI3CheckCampaignPriceGroupExt::TAPI3CheckCampaignPriceGroupExt(const QString& strPublicKey,
                                                                 const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3CheckCampaignPriceGroupExt::GetParams() const {
    return Lines({{QStringLiteral("sendOption"), m_strSendOption},
                  KeyParam(),
                  SumParam(),
                  {QStringLiteral("sender"), m_strSender},
                  {QStringLiteral("text"), m_strText},
                  PhonesParam(m_strPhones, m_strPersonal),
                  {QStringLiteral("lng"), m_strLang}});
}

bool StartAPI3CheckCampaignPriceGroupExt(const QString& publicKey, const QString& privateKey,
                                         QObject* context, TRequestHandler handler,
                                         const QString& sender, const QString& text,
                                         const QStringList& phones, const QStringList& personal,
                                         const QString& sendOption, const QString& lang,
                                         int& code) {
    auto* request = new TAPI3CheckCampaignPriceGroupExt(publicKey, privateKey);
    request->m_strSender = sender;
    request->m_strText = text;
    request->m_strPhones = phones;
    request->m_strPersonal = personal;
    request->m_strSendOption = sendOption;
    request->m_strLang = lang;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3CheckCampaignPriceGroupExt(const QString& login, const QString& password,
                                        QObject* context, TRequestHandler handler,
                                        const QString& sender, const QString& text,
                                        const QStringList& phones, const QStringList& personal,
                                        const QString& sendOption, const QString& lang, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3CheckCampaignPriceGroupExt(publicKey, privateKey, context, std::move(handler),
                                               sender, text, phones, personal, sendOption, lang,
                                               code);
}
