#pragma once

#include "service/api3_key.h"

// Adds a phone (by phone id or number) to the exceptions. Refused without either.
class TAPI3AddPhoneToExceptions : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_IDPhone MEMBER m_strIDPhone)
    Q_PROPERTY(QString SMS_Phone MEMBER m_strPhone)
    Q_PROPERTY(QString SMS_Reason MEMBER m_strReason)
public:
    TAPI3AddPhoneToExceptions(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strIDPhone;
    QString m_strPhone;
    QString m_strReason;

protected:
    QString GetActionName() const override { return QStringLiteral("addPhoneToExceptions"); }
    TFormLines GetParams() const override;
};

bool StartAPI3AddPhoneToExceptions(const QString& publicKey, const QString& privateKey,
                                   QObject* context, TRequestHandler handler,
                                   const QString& idPhone, const QString& phone,
                                   const QString& reason, int& code);
bool CallAPI3AddPhoneToExceptions(const QString& login, const QString& password, QObject* context,
                                  TRequestHandler handler, const QString& idPhone,
                                  const QString& phone, const QString& reason, int& code);
