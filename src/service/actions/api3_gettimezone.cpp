#include "service/actions/api3_gettimezone.h"

#include "service/apikeys.h"

TAPI3GetTimeZone::TAPI3GetTimeZone(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3GetTimeZone::GetParams() const {
    return Lines({KeyParam(), SumParam()});
}

bool StartAPI3GetTimeZone(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, int& code) {
    auto* request = new TAPI3GetTimeZone(publicKey, privateKey);
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3GetTimeZone(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3GetTimeZone(publicKey, privateKey, context, std::move(handler), code);
}
