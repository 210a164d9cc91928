#pragma once

#include "service/api3_key.h"

// Adds one phone with its variables, or several: a phone field with line breaks
// holds one phone per line and the variables field one value line per phone. The
// list form passes the texts of the two lists.
class TAPI3AddPhoneToAddressBook : public TAPI3Key {
    Q_OBJECT
    Q_PROPERTY(QString SMS_IDAddressBook MEMBER m_strIDAddressBook)
    Q_PROPERTY(QString SMS_Phone MEMBER m_strPhone)
    Q_PROPERTY(QString SMS_Variables MEMBER m_strVariables)
public:
    TAPI3AddPhoneToAddressBook(const QString& strPublicKey, const QString& strPrivateKey);

    QString m_strIDAddressBook;
    QString m_strPhone;
    QString m_strVariables;

protected:
    QString GetActionName() const override { return QStringLiteral("addPhoneToAddressBook"); }
    TFormLines GetParams() const override;
};

bool StartAPI3AddPhoneToAddressBook(const QString& publicKey, const QString& privateKey,
                                    QObject* context, TRequestHandler handler,
                                    const QString& idAddressBook, const QString& phone,
                                    const QString& variables, int& code);
bool CallAPI3AddPhoneToAddressBook(const QString& login, const QString& password, QObject* context,
                                   TRequestHandler handler, const QString& idAddressBook,
                                   const QString& phone, const QString& variables, int& code);
bool StartAPI3AddPhoneToAddressBook(const QString& publicKey, const QString& privateKey,
                                    QObject* context, TRequestHandler handler,
                                    const QString& idAddressBook, const QStringList& phones,
                                    const QStringList& variables, int& code);
bool CallAPI3AddPhoneToAddressBook(const QString& login, const QString& password, QObject* context,
                                   TRequestHandler handler, const QString& idAddressBook,
                                   const QStringList& phones, const QStringList& variables,
                                   int& code);
