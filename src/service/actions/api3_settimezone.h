#pragma once

#include "service/api3_key.h"

// Sets the account's time zone.
class TAPI3SetTimeZone : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_Zone MEMBER m_strZone)
public:
    TAPI3SetTimeZone(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strZone;

protected:
    QString GetActionName() const override { return QStringLiteral("settimezone"); }
    TFormLines GetParams() const override;
};

bool StartAPI3SetTimeZone(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QString& zone, int& code);
bool CallAPI3SetTimeZone(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QString& zone, int& code);
