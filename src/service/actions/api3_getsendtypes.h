#pragma once

#include "service/api3_key.h"

// The send types of every country, in a language.
class TAPI3GetSendTypes : public TAPI3Key {
    Q_OBJECT
public:
    TAPI3GetSendTypes(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strLang;

protected:
    QString GetActionName() const override { return QStringLiteral("getSendTypes"); }
    TFormLines GetParams() const override;
};

bool StartAPI3GetSendTypes(const QString& publicKey, const QString& privateKey, QObject* context,
                           TRequestHandler handler, const QString& lang, int& code);
bool CallAPI3GetSendTypes(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& lang, int& code);
