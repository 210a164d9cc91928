#pragma once

#include "service/api3_key.h"

// State of single messages; the ids travel comma-separated.
class TAPI3GetTaskInfo : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_ID MEMBER m_strID)
public:
    TAPI3GetTaskInfo(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strID;

protected:
    QString GetActionName() const override { return QStringLiteral("gettaskinfo"); }
    TFormLines GetParams() const override;
};

bool StartAPI3GetTaskInfo(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QStringList& ids, int& code);
bool CallAPI3GetTaskInfo(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QStringList& ids, int& code);
// The answer as bytes, for the list decoders.
bool CallAPI3GetTaskInfo(const QString& login, const QString& password, QObject* context,
                         TBytesHandler handler, const QStringList& ids, int& code);
