#pragma once

#include "service/api3_key.h"

// Removes a phone from the exceptions. Refused without phone id, phone and exception id.
class TAPI3DelPhoneFromExceptions : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_IDPhone MEMBER m_strIDPhone)
    Q_PROPERTY(QString SMS_Phone MEMBER m_strPhone)
    Q_PROPERTY(QString SMS_IDException MEMBER m_strIDException)
public:
    TAPI3DelPhoneFromExceptions(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strIDPhone;
    QString m_strPhone;
    QString m_strIDException;

protected:
    QString GetActionName() const override { return QStringLiteral("delPhoneFromExceptions"); }
    TFormLines GetParams() const override;
};

bool StartAPI3DelPhoneFromExceptions(const QString& publicKey, const QString& privateKey,
                                     QObject* context, TRequestHandler handler,
                                     const QString& idPhone, const QString& phone,
                                     const QString& idException, int& code);
bool CallAPI3DelPhoneFromExceptions(const QString& login, const QString& password, QObject* context,
                                    TRequestHandler handler, const QString& idPhone,
                                    const QString& phone, const QString& idException, int& code);
