#include "service/actions/api3_getsendtypes.h"

#include "service/apikeys.h"

TAPI3GetSendTypes::TAPI3GetSendTypes(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3GetSendTypes::GetParams() const {
    return Lines({KeyParam(), SumParam(), {QStringLiteral("lng"), m_strLang}});
}

bool StartAPI3GetSendTypes(const QString& publicKey, const QString& privateKey, QObject* context,
                           TRequestHandler handler, const QString& lang, int& code) {
    auto* request = new TAPI3GetSendTypes(publicKey, privateKey);
    request->m_strLang = lang;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3GetSendTypes(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& lang, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3GetSendTypes(publicKey, privateKey, context, std::move(handler), lang, code);
}
