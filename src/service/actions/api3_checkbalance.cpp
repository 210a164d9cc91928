#include "service/actions/api3_checkbalance.h"

#include "service/apikeys.h"

TAPI3CheckBalance::TAPI3CheckBalance(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3CheckBalance::GetParams() const {
    return Lines({KeyParam(), SumParam(), {QStringLiteral("currency"), m_strCurrency}});
}

bool StartAPI3CheckBalance(const QString& publicKey, const QString& privateKey, QObject* context,
                           TRequestHandler handler, const QString& currency, int& code) {
    auto* request = new TAPI3CheckBalance(publicKey, privateKey);
    if (!currency.isEmpty())
        request->m_strCurrency = currency;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3CheckBalance(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& currency, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3CheckBalance(publicKey, privateKey, context, std::move(handler), currency,
                                 code);
}
