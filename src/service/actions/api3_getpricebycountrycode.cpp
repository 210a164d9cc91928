#include "service/actions/api3_getpricebycountrycode.h"

#include "service/apikeys.h"

TAPI3GetPriceByCountryCode::TAPI3GetPriceByCountryCode(const QString& strPublicKey,
                                                       const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3GetPriceByCountryCode::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("countrycode"), m_strCountryCode},
                  {QStringLiteral("count"), QString::number(m_iSmsCount)}});
}

bool StartAPI3GetPriceByCountryCode(const QString& publicKey, const QString& privateKey,
                                    QObject* context, TRequestHandler handler,
                                    const QString& countryCode, qint32 smsCount, int& code) {
    auto* request = new TAPI3GetPriceByCountryCode(publicKey, privateKey);
    request->m_strCountryCode = countryCode;
    request->m_iSmsCount = smsCount;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3GetPriceByCountryCode(const QString& login, const QString& password, QObject* context,
                                   TRequestHandler handler, const QString& countryCode,
                                   qint32 smsCount, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3GetPriceByCountryCode(publicKey, privateKey, context, std::move(handler),
                                          countryCode, smsCount, code);
}
