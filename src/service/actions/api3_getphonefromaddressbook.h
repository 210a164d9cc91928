#pragma once

#include "service/api3_key.h"

// The phones of an address book, or one phone.
class TAPI3GetPhoneFromAddressBook : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_IDAddressBook MEMBER m_strIDAddressBook)
    Q_PROPERTY(QString SMS_IDPhone MEMBER m_strIDPhone)
public:
    TAPI3GetPhoneFromAddressBook(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strIDAddressBook;
    QString m_strIDPhone;

protected:
    QString GetActionName() const override { return QStringLiteral("getPhoneFromAddressBook"); }
    TFormLines GetParams() const override;
    // A whole book is a list; one phone is a small answer.
    bool IsListAnswer() const override { return m_strIDPhone.isEmpty(); }
};

bool StartAPI3GetPhoneFromAddressBook(const QString& publicKey, const QString& privateKey,
                                      QObject* context, TRequestHandler handler,
                                      const QString& idAddressBook, const QString& idPhone,
                                      int& code);
bool CallAPI3GetPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code);
// The answer as bytes: a book of a million phones answers about 40 MB.
bool CallAPI3GetPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TBytesHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code);
