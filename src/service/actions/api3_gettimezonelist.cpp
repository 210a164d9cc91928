#include "service/actions/api3_gettimezonelist.h"

#include "service/apikeys.h"

TAPI3GetTimeZoneList::TAPI3GetTimeZoneList(const QString& strPublicKey,
                                           const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3GetTimeZoneList::GetParams() const {
    return Lines({KeyParam(), SumParam()});
}

namespace {

template <class Handler>
bool Call(const QString& login, const QString& password, QObject* context, Handler handler,
          int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartRequest(new TAPI3GetTimeZoneList(publicKey, privateKey), context,
                        std::move(handler), code);
}

} // namespace

bool StartAPI3GetTimeZoneList(const QString& publicKey, const QString& privateKey, QObject* context,
                              TRequestHandler handler, int& code) {
    auto* request = new TAPI3GetTimeZoneList(publicKey, privateKey);
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3GetTimeZoneList(const QString& login, const QString& password, QObject* context,
                             TRequestHandler handler, int& code) {
    return Call(login, password, context, std::move(handler), code);
}

bool CallAPI3GetTimeZoneList(const QString& login, const QString& password, QObject* context,
                             TBytesHandler handler, int& code) {
    return Call(login, password, context, std::move(handler), code);
}
