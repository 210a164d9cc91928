#pragma once

#include "service/api3_key.h"

// Sets the account's currency.
class TAPI3SetCurrency : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_Currency MEMBER m_strCurrency)
public:
    TAPI3SetCurrency(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strCurrency;

protected:
    QString GetActionName() const override { return QStringLiteral("setNewCurrency"); }
    TFormLines GetParams() const override;
};

bool StartAPI3SetCurrency(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QString& currency, int& code);
bool CallAPI3SetCurrency(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QString& currency, int& code);
