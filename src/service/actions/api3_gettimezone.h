#pragma once

#include "service/api3_key.h"

// The account's time zone.
class TAPI3GetTimeZone : public TAPI3Key {
    Q_OBJECT
public:
    TAPI3GetTimeZone(const QString& strPublicKey, const QString& strPrivateKey);

protected:
    QString GetActionName() const override { return QStringLiteral("gettimezone"); }
    TFormLines GetParams() const override;
};

bool StartAPI3GetTimeZone(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, int& code);
bool CallAPI3GetTimeZone(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, int& code);
