#pragma once

#include "service/api3_key.h"

// Deletes one phone of an address book. The views delete through the group form;
// the command-line client starts this one.
class TAPI3DelPhoneFromAddressBook : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_IDAddressBook MEMBER m_strIDAddressBook)
    Q_PROPERTY(QString SMS_IDPhone MEMBER m_strIDPhone)
public:
    TAPI3DelPhoneFromAddressBook(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strIDAddressBook;
    QString m_strIDPhone;

protected:
    QString GetActionName() const override { return QStringLiteral("delPhoneFromAddressBook"); }
    TFormLines GetParams() const override;
};

bool StartAPI3DelPhoneFromAddressBook(const QString& publicKey, const QString& privateKey,
                                      QObject* context, TRequestHandler handler,
                                      const QString& idAddressBook, const QString& idPhone,
                                      int& code);
bool CallAPI3DelPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code);
