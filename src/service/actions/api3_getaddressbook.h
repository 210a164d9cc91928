#pragma once

#include "service/api3_key.h"

// One address book, or all of them when the id is empty.
class TAPI3GetAddressBook : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_IDAddressBook MEMBER m_strIDAddressBook)
public:
    TAPI3GetAddressBook(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strIDAddressBook;

protected:
    QString GetActionName() const override { return QStringLiteral("getAddressbook"); }
    TFormLines GetParams() const override;
    bool IsListAnswer() const override { return true; }
};

bool StartAPI3GetAddressBook(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& idAddressBook, int& code);
bool CallAPI3GetAddressBook(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& idAddressBook, int& code);
// The answer as bytes, for the list decoders.
bool CallAPI3GetAddressBook(const QString& login, const QString& password, QObject* context,
                            TBytesHandler handler, const QString& idAddressBook, int& code);
