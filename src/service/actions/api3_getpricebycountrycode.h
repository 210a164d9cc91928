#pragma once

#include "service/api3_key.h"

// Price of a number of messages to a country.
class TAPI3GetPriceByCountryCode : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_CountryCode MEMBER m_strCountryCode)
    Q_PROPERTY(qint32 SMS_SmsCount MEMBER m_iSmsCount)
public:
    TAPI3GetPriceByCountryCode(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strCountryCode = QStringLiteral("UA");
    qint32 m_iSmsCount = 1;

protected:
    QString GetActionName() const override { return QStringLiteral("getpricebycountrycode"); }
    TFormLines GetParams() const override;
};

bool StartAPI3GetPriceByCountryCode(const QString& publicKey, const QString& privateKey,
                                    QObject* context, TRequestHandler handler,
                                    const QString& countryCode, qint32 smsCount, int& code);
bool CallAPI3GetPriceByCountryCode(const QString& login, const QString& password, QObject* context,
                                   TRequestHandler handler, const QString& countryCode,
                                   qint32 smsCount, int& code);
