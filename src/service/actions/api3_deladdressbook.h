#pragma once

#include "service/api3_key.h"

// Deletes an address book.
class TAPI3DelAddressBook : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_IDAddressBook MEMBER m_strIDAddressBook)
public:
    TAPI3DelAddressBook(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strIDAddressBook;

protected:
    QString GetActionName() const override { return QStringLiteral("delAddressbook"); }
    TFormLines GetParams() const override;
};

bool StartAPI3DelAddressBook(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& idAddressBook, int& code);
bool CallAPI3DelAddressBook(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& idAddressBook, int& code);
