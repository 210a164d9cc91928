#include "service/actions/api3_delphonefromaddressbook.h"

#include "service/apikeys.h"

TAPI3DelPhoneFromAddressBook::TAPI3DelPhoneFromAddressBook(const QString& strPublicKey,
                                                           const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3DelPhoneFromAddressBook::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("idAddressBook"), m_strIDAddressBook},
                  {QStringLiteral("idPhone"), m_strIDPhone, TAPI3Param::SentIfNotEmpty}});
}

bool StartAPI3DelPhoneFromAddressBook(const QString& publicKey, const QString& privateKey,
                                      QObject* context, TRequestHandler handler,
                                      const QString& idAddressBook, const QString& idPhone,
                                      int& code) {
    auto* request = new TAPI3DelPhoneFromAddressBook(publicKey, privateKey);
    request->m_strIDAddressBook = idAddressBook;
    request->m_strIDPhone = idPhone;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3DelPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3DelPhoneFromAddressBook(publicKey, privateKey, context, std::move(handler),
                                            idAddressBook, idPhone, code);
}
