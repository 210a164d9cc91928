#pragma once

#include "service/actions/api3_delphonefromaddressbook.h"

// Deletes several phones of an address book; the ids travel comma-separated.
class TAPI3DelPhoneFromAddressBookGroup : public TAPI3DelPhoneFromAddressBook {
    Q_OBJECT
public:
    TAPI3DelPhoneFromAddressBookGroup(const QString& strPublicKey, const QString& strPrivateKey);

protected:
    QString GetActionName() const override {
        return QStringLiteral("delPhoneFromAddressBookGroup");
    }
    TFormLines GetParams() const override;
};

bool StartAPI3DelPhoneFromAddressBookGroup(const QString& publicKey, const QString& privateKey,
                                           QObject* context, TRequestHandler handler,
                                           const QString& idAddressBook,
                                           const QStringList& idPhones, int& code);
bool CallAPI3DelPhoneFromAddressBookGroup(const QString& login, const QString& password,
                                          QObject* context, TRequestHandler handler,
                                          const QString& idAddressBook, const QStringList& idPhones,
                                          int& code);
