#include "service/actions/api3_setcurrency.h"

#include "service/apikeys.h"

TAPI3SetCurrency::TAPI3SetCurrency(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3SetCurrency::GetParams() const {
    return Lines({KeyParam(), SumParam(), {QStringLiteral("currency"), m_strCurrency}});
}

bool StartAPI3SetCurrency(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QString& currency, int& code) {
    auto* request = new TAPI3SetCurrency(publicKey, privateKey);
    request->m_strCurrency = currency;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3SetCurrency(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QString& currency, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3SetCurrency(publicKey, privateKey, context, std::move(handler), currency, code);
}
