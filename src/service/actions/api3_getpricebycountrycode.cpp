#include "service/actions/api3_getpricebycountrycode.h"

TServiceAction<TAmount> GetPriceByCountryCodeAction(const QString& countryCode, qint32 smsCount) {
    return {{QStringLiteral("getpricebycountrycode"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("countrycode"), countryCode},
              {QStringLiteral("count"), QString::number(smsCount)}}},
            [](const QByteArray& answer, TAmount& price) {
                return ParsePriceByCountry(QString::fromUtf8(answer), price.amount, price.currency);
            }};
}

bool StartAPI3GetPriceByCountryCode(const QString& publicKey, const QString& privateKey,
                                    QObject* context, TRequestHandler handler,
                                    const QString& countryCode, qint32 smsCount, int& code) {
    return StartForm(GetPriceByCountryCodeAction(countryCode, smsCount).form,
                     {publicKey, privateKey}, context, std::move(handler), code);
}

bool CallAPI3GetPriceByCountryCode(const QString& login, const QString& password, QObject* context,
                                   TRequestHandler handler, const QString& countryCode,
                                   qint32 smsCount, int& code) {
    return CallForm(GetPriceByCountryCodeAction(countryCode, smsCount).form, login, password,
                    context, std::move(handler), code);
}
