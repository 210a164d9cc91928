#include "service/actions/api3_checkcampaignpricegroup.h"

#include "service/apikeys.h"
#include "service/formencoding.h"

TAPI3CheckCampaignPriceGroup::TAPI3CheckCampaignPriceGroup(const QString& strPublicKey,
                                                           const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3CheckCampaignPriceGroup::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("sender"), m_strSender},
                  {QStringLiteral("text"), m_strText},
                  PhonesParam(m_strPhones, m_strPersonal)});
}

bool StartAPI3CheckCampaignPriceGroup(const QString& publicKey, const QString& privateKey,
                                      QObject* context, TRequestHandler handler,
                                      const QString& sender, const QString& text,
                                      const QStringList& phones, const QStringList& personal,
                                      int& code) {
    auto* request = new TAPI3CheckCampaignPriceGroup(publicKey, privateKey);
    request->m_strSender = sender;
    request->m_strText = text;
    request->m_strPhones = phones;
    request->m_strPersonal = personal;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3CheckCampaignPriceGroup(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& sender, const QString& text,
                                     const QStringList& phones, const QStringList& personal,
                                     int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3CheckCampaignPriceGroup(publicKey, privateKey, context, std::move(handler),
                                            sender, text, phones, personal, code);
}
