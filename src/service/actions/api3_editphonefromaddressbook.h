#pragma once

#include "service/api3_key.h"

// Changes a phone of an address book and its variables.
class TAPI3EditPhoneFromAddressBook : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_IDPhone MEMBER m_strIDPhone)
    Q_PROPERTY(QString SMS_Phone MEMBER m_strPhone)
    Q_PROPERTY(QString SMS_Variables MEMBER m_strVariables)
public:
    TAPI3EditPhoneFromAddressBook(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strIDPhone;
    QString m_strPhone;
    QString m_strVariables;

protected:
    QString GetActionName() const override { return QStringLiteral("editPhone"); }
    TFormLines GetParams() const override;
};

bool StartAPI3EditPhoneFromAddressBook(const QString& publicKey, const QString& privateKey,
                                       QObject* context, TRequestHandler handler,
                                       const QString& idPhone, const QString& phone,
                                       const QString& variables, int& code);
bool CallAPI3EditPhoneFromAddressBook(const QString& login, const QString& password,
                                      QObject* context, TRequestHandler handler,
                                      const QString& idPhone, const QString& phone,
                                      const QString& variables, int& code);
