#pragma once

#include "service/api3_key.h"

// The service's time zones.
class TAPI3GetTimeZoneList : public TAPI3Key {
    Q_OBJECT
public:
    TAPI3GetTimeZoneList(const QString& strPublicKey, const QString& strPrivateKey);

protected:
    QString GetActionName() const override { return QStringLiteral("gettimezonelist"); }
    TFormLines GetParams() const override;
    bool IsListAnswer() const override { return true; }
};

bool StartAPI3GetTimeZoneList(const QString& publicKey, const QString& privateKey, QObject* context,
                              TRequestHandler handler, int& code);
bool CallAPI3GetTimeZoneList(const QString& login, const QString& password, QObject* context,
                             TRequestHandler handler, int& code);
// The answer as bytes, for the list decoders.
bool CallAPI3GetTimeZoneList(const QString& login, const QString& password, QObject* context,
                             TBytesHandler handler, int& code);
