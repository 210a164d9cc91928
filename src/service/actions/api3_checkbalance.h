#pragma once

#include "service/api3_key.h"

// The account's balance; currency (if given) asks for it in that currency.
class TAPI3CheckBalance : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_Currency MEMBER m_strCurrency)
public:
    TAPI3CheckBalance(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strCurrency;

protected:
    QString GetActionName() const override { return QStringLiteral("getUserBalance"); }
    TFormLines GetParams() const override;
};

bool StartAPI3CheckBalance(const QString& publicKey, const QString& privateKey, QObject* context,
                           TRequestHandler handler, const QString& currency, int& code);
bool CallAPI3CheckBalance(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& currency, int& code);
