/*
 * Builds getpricebycountrycode with the count in decimal, so 3 is sent as "3". ParsePriceByCountry
 * reads the UTF-8 answer into the amount and currency of one TAmount.
 */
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
