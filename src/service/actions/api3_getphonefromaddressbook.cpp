#include "api3_getphonefromaddressbook.h"

#include "apikeys.h"

TAPI3GetPhoneFromAddressBook::TAPI3GetPhoneFromAddressBook(const QString& strPublicKey,
                                                           const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3GetPhoneFromAddressBook::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("idAddressBook"), m_strIDAddressBook, TAPI3Param::SentIfNotEmpty},
                  {QStringLiteral("idPhone"), m_strIDPhone, TAPI3Param::SentIfNotEmpty}});
}

bool StartAPI3GetPhoneFromAddressBook(const QString& publicKey, const QString& privateKey,
                                      QObject* context, TRequestHandler handler,
                                      const QString& idAddressBook, const QString& idPhone,
                                      int& code) {
    auto* request = new TAPI3GetPhoneFromAddressBook(publicKey, privateKey);
    request->m_strIDAddressBook = idAddressBook;
    request->m_strIDPhone = idPhone;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3GetPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3GetPhoneFromAddressBook(publicKey, privateKey, context, std::move(handler),
                                            idAddressBook, idPhone, code);
}
