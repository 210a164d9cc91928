#include "service/actions/api3_editphonefromaddressbook.h"

#include "service/apikeys.h"

TAPI3EditPhoneFromAddressBook::TAPI3EditPhoneFromAddressBook(const QString& strPublicKey,
                                                             const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3EditPhoneFromAddressBook::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("idPhone"), m_strIDPhone},
                  {QStringLiteral("phone"), m_strPhone},
                  {QStringLiteral("variables"), m_strVariables}});
}

bool StartAPI3EditPhoneFromAddressBook(const QString& publicKey, const QString& privateKey,
                                       QObject* context, TRequestHandler handler,
                                       const QString& idPhone, const QString& phone,
                                       const QString& variables, int& code) {
    auto* request = new TAPI3EditPhoneFromAddressBook(publicKey, privateKey);
    request->m_strIDPhone = idPhone;
    request->m_strPhone = phone;
    request->m_strVariables = variables;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3EditPhoneFromAddressBook(const QString& login, const QString& password,
                                      QObject* context, TRequestHandler handler,
                                      const QString& idPhone, const QString& phone,
                                      const QString& variables, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3EditPhoneFromAddressBook(publicKey, privateKey, context, std::move(handler),
                                             idPhone, phone, variables, code);
}
