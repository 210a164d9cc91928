#include "service/actions/api3_getcampaigndeliverystatsgroup.h"

#include "service/apikeys.h"

TAPI3GetCampaignDeliveryStatsGroup::TAPI3GetCampaignDeliveryStatsGroup(const QString& strPublicKey,
                                                                       const QString& strPrivateKey)
    : TAPI3GetCampaignDeliveryStats(strPublicKey, strPrivateKey) {}

namespace {

template <class Handler>
bool Start(const QString& publicKey, const QString& privateKey, QObject* context, Handler handler,
           const QStringList& ids, int& code) {
    auto* request = new TAPI3GetCampaignDeliveryStatsGroup(publicKey, privateKey);
    request->m_strID = ids.join(u',');
    return StartRequest(request, context, std::move(handler), code);
}

template <class Handler>
bool Call(const QString& login, const QString& password, QObject* context, Handler handler,
          const QStringList& ids, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           Start(publicKey, privateKey, context, std::move(handler), ids, code);
}

} // namespace

bool StartAPI3GetCampaignDeliveryStatsGroup(const QString& publicKey, const QString& privateKey,
                                            QObject* context, TRequestHandler handler,
                                            const QStringList& ids, int& code) {
    return Start(publicKey, privateKey, context, std::move(handler), ids, code);
}

bool CallAPI3GetCampaignDeliveryStatsGroup(const QString& login, const QString& password,
                                           QObject* context, TRequestHandler handler,
                                           const QStringList& ids, int& code) {
    return Call(login, password, context, std::move(handler), ids, code);
}

bool CallAPI3GetCampaignDeliveryStatsGroup(const QString& login, const QString& password,
                                           QObject* context, TBytesHandler handler,
                                           const QStringList& ids, int& code) {
    return Call(login, password, context, std::move(handler), ids, code);
}
