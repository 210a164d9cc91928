#include "service/actions/api3_createaddressbook.h"

#include "service/apikeys.h"

#include <QDateTime>

TAPI3CreateAddressBook::TAPI3CreateAddressBook(const QString& strPublicKey,
                                               const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {
    m_strName = QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd_HH-mm-ss-zzz"));
}

TFormLines TAPI3CreateAddressBook::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("name"), m_strName},
                  {QStringLiteral("description"), m_strDescription}});
}

bool StartAPI3CreateAddressBook(const QString& publicKey, const QString& privateKey,
                                QObject* context, TRequestHandler handler, const QString& name,
                                const QString& description, int& code) {
    auto* request = new TAPI3CreateAddressBook(publicKey, privateKey);
    if (!name.isEmpty())
        request->m_strName = name;
    request->m_strDescription = description;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3CreateAddressBook(const QString& login, const QString& password, QObject* context,
                               TRequestHandler handler, const QString& name,
                               const QString& description, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3CreateAddressBook(publicKey, privateKey, context, std::move(handler), name,
                                      description, code);
}
