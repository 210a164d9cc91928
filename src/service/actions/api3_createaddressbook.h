#pragma once

#include "service/api3_key.h"

// Creates an address book; without a name it is named after the current local time.
class TAPI3CreateAddressBook : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_Name MEMBER m_strName)
    Q_PROPERTY(QString SMS_Description MEMBER m_strDescription)
public:
    TAPI3CreateAddressBook(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strName;
    QString m_strDescription;

protected:
    QString GetActionName() const override { return QStringLiteral("addAddressbook"); }
    TFormLines GetParams() const override;
};

bool StartAPI3CreateAddressBook(const QString& publicKey, const QString& privateKey,
                                QObject* context, TRequestHandler handler, const QString& name,
                                const QString& description, int& code);
bool CallAPI3CreateAddressBook(const QString& login, const QString& password, QObject* context,
                               TRequestHandler handler, const QString& name,
                               const QString& description, int& code);
