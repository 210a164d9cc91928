#include "service/actions/api3_createcampaign.h"

#include "service/apikeys.h"

TAPI3CreateCampaign::TAPI3CreateCampaign(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3CreateCampaign::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("sender"), m_strSender},
                  {QStringLiteral("text"), m_strText},
                  {QStringLiteral("list_id"), m_strListID},
                  {QStringLiteral("datetime"), m_strDatetime},
                  {QStringLiteral("batch"), m_strBatch},
                  {QStringLiteral("batchinterval"), m_strBatchInterval},
                  {QStringLiteral("sms_lifetime"), m_strSmsLifetime},
                  {QStringLiteral("controlnumber"), m_strControlPhone},
                  {QStringLiteral("sendOption"), m_SendOption}});
}

bool StartAPI3CreateCampaign(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& sender, const QString& listId,
                             const QString& text, int& code) {
    auto* request = new TAPI3CreateCampaign(publicKey, privateKey);
    request->m_strSender = sender;
    request->m_strListID = listId;
    request->m_strText = text;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3CreateCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& sender, const QString& listId,
                            const QString& text, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3CreateCampaign(publicKey, privateKey, context, std::move(handler), sender,
                                   listId, text, code);
}

bool StartAPI3CreateCampaign(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& sender, const QString& listId,
                             const QString& text, const QString& datetime, const QString& batch,
                             const QString& batchInterval, const QString& lifetime,
                             const QString& controlPhone, const QString& sendOption, int& code) {
    auto* request = new TAPI3CreateCampaign(publicKey, privateKey);
    request->m_strSender = sender;
    request->m_strListID = listId;
    request->m_strText = text;
    request->m_strDatetime = datetime;
    request->m_strBatch = batch;
    request->m_strBatchInterval = batchInterval;
    request->m_strSmsLifetime = lifetime;
    request->m_strControlPhone = controlPhone;
    request->m_SendOption = sendOption;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3CreateCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& sender, const QString& listId,
                            const QString& text, const QString& datetime, const QString& batch,
                            const QString& batchInterval, const QString& lifetime,
                            const QString& controlPhone, const QString& sendOption, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3CreateCampaign(publicKey, privateKey, context, std::move(handler), sender,
                                   listId, text, datetime, batch, batchInterval, lifetime,
                                   controlPhone, sendOption, code);
}
