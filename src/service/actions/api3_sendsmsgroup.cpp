#include "service/actions/api3_sendsmsgroup.h"

#include "service/apikeys.h"
#include "service/formencoding.h"

TAPI3SendSMSGroup::TAPI3SendSMSGroup(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3SendSMSGroup::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("sender"), m_strSender},
                  {QStringLiteral("text"), m_strText},
                  PhonesParam(m_strPhone, m_strPersonal),
                  {QStringLiteral("datetime"), m_strDatetime},
                  {QStringLiteral("sms_lifetime"), m_strLifetime},
                  {QStringLiteral("batch"), m_strBatch},
                  {QStringLiteral("batchinterval"), m_strBatchInterval},
                  {QStringLiteral("controlnumber"), m_strControlPhone},
                  {QStringLiteral("sendOption"), m_SendOption}});
}

bool StartAPI3SendSMSGroup(const QString& publicKey, const QString& privateKey, QObject* context,
                           TRequestHandler handler, const QString& sender, const TTextList& phones,
                           const QString& text, const TTextList& personal, int& code) {
    auto* request = new TAPI3SendSMSGroup(publicKey, privateKey);
    request->m_strSender = sender;
    request->m_strPhone = phones;
    request->m_strText = text;
    request->m_strPersonal = personal;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3SendSMSGroup(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& sender, const TTextList& phones,
                          const QString& text, const TTextList& personal, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3SendSMSGroup(publicKey, privateKey, context, std::move(handler), sender, phones,
                                 text, personal, code);
}

bool StartAPI3SendSMSGroup(const QString& publicKey, const QString& privateKey, QObject* context,
                           TRequestHandler handler, const QString& sender, const TTextList& phones,
                           const QString& text, const TTextList& personal, const QString& datetime,
                           const QString& batch, const QString& batchInterval,
                           const QString& lifetime, const QString& controlPhone,
                           const QString& sendOption, int& code) {
    auto* request = new TAPI3SendSMSGroup(publicKey, privateKey);
    request->m_strSender = sender;
    request->m_strPhone = phones;
    request->m_strText = text;
    request->m_strPersonal = personal;
    request->m_strDatetime = datetime;
    request->m_strBatch = batch;
    request->m_strBatchInterval = batchInterval;
    request->m_strLifetime = lifetime;
    request->m_strControlPhone = controlPhone;
    request->m_SendOption = sendOption;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3SendSMSGroup(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& sender, const TTextList& phones,
                          const QString& text, const TTextList& personal, const QString& datetime,
                          const QString& batch, const QString& batchInterval,
                          const QString& lifetime, const QString& controlPhone,
                          const QString& sendOption, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3SendSMSGroup(publicKey, privateKey, context, std::move(handler), sender, phones,
                                 text, personal, datetime, batch, batchInterval, lifetime,
                                 controlPhone, sendOption, code);
}
