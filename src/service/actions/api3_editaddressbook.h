#pragma once

#include "service/api3_key.h"

// Renames an address book or changes its description.
class TAPI3EditAddressBook : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_IDAddressBook MEMBER m_strIDAddressBook)
    Q_PROPERTY(QString SMS_NewName MEMBER m_strNewName)
    Q_PROPERTY(QString SMS_NewDescr MEMBER m_strNewDescr)
public:
    TAPI3EditAddressBook(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strIDAddressBook;
    QString m_strNewName;
    QString m_strNewDescr;

protected:
    QString GetActionName() const override { return QStringLiteral("editAddressbook"); }
    TFormLines GetParams() const override;
};

bool StartAPI3EditAddressBook(const QString& publicKey, const QString& privateKey, QObject* context,
                              TRequestHandler handler, const QString& idAddressBook,
                              const QString& newName, const QString& newDescr, int& code);
bool CallAPI3EditAddressBook(const QString& login, const QString& password, QObject* context,
                             TRequestHandler handler, const QString& idAddressBook,
                             const QString& newName, const QString& newDescr, int& code);
