#include "service/actions/api3_getcampaigndeliverystats.h"

#include "service/apikeys.h"

TAPI3GetCampaignDeliveryStats::TAPI3GetCampaignDeliveryStats(const QString& strPublicKey,
                                                             const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3GetCampaignDeliveryStats::GetParams() const {
    return Lines({KeyParam(), SumParam(), {QStringLiteral("id"), m_strID}});
}

namespace {

template <class Handler>
bool Start(const QString& publicKey, const QString& privateKey, QObject* context, Handler handler,
           const QString& id, int& code) {
    auto* request = new TAPI3GetCampaignDeliveryStats(publicKey, privateKey);
    request->m_strID = id;
    return StartRequest(request, context, std::move(handler), code);
}

template <class Handler>
bool Call(const QString& login, const QString& password, QObject* context, Handler handler,
          const QString& id, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           Start(publicKey, privateKey, context, std::move(handler), id, code);
}

} // namespace

bool StartAPI3GetCampaignDeliveryStats(const QString& publicKey, const QString& privateKey,
                                       QObject* context, TRequestHandler handler, const QString& id,
                                       int& code) {
    return Start(publicKey, privateKey, context, std::move(handler), id, code);
}

bool CallAPI3GetCampaignDeliveryStats(const QString& login, const QString& password,
                                      QObject* context, TRequestHandler handler, const QString& id,
                                      int& code) {
    return Call(login, password, context, std::move(handler), id, code);
}

bool CallAPI3GetCampaignDeliveryStats(const QString& login, const QString& password,
                                      QObject* context, TBytesHandler handler, const QString& id,
                                      int& code) {
    return Call(login, password, context, std::move(handler), id, code);
}
