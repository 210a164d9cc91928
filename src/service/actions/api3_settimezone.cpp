#include "service/actions/api3_settimezone.h"

#include "service/apikeys.h"

TAPI3SetTimeZone::TAPI3SetTimeZone(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3SetTimeZone::GetParams() const {
    return Lines({KeyParam(), SumParam(), {QStringLiteral("tz"), m_strZone}});
}

bool StartAPI3SetTimeZone(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QString& zone, int& code) {
    auto* request = new TAPI3SetTimeZone(publicKey, privateKey);
    request->m_strZone = zone;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3SetTimeZone(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QString& zone, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3SetTimeZone(publicKey, privateKey, context, std::move(handler), zone, code);
}
