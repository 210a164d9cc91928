#include "service/actions/api3_delphonefromaddressbookgroup.h"

#include "service/apikeys.h"

TAPI3DelPhoneFromAddressBookGroup::TAPI3DelPhoneFromAddressBookGroup(const QString& strPublicKey,
                                                                     const QString& strPrivateKey)
    : TAPI3DelPhoneFromAddressBook(strPublicKey, strPrivateKey) {}

TFormLines TAPI3DelPhoneFromAddressBookGroup::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("idAddressBook"), m_strIDAddressBook},
                  {QStringLiteral("idPhones"), m_strIDPhone, TAPI3Param::SentIfNotEmpty}});
}

bool StartAPI3DelPhoneFromAddressBookGroup(const QString& publicKey, const QString& privateKey,
                                           QObject* context, TRequestHandler handler,
                                           const QString& idAddressBook,
                                           const QStringList& idPhones, int& code) {
    auto* request = new TAPI3DelPhoneFromAddressBookGroup(publicKey, privateKey);
    request->m_strIDAddressBook = idAddressBook;
    request->m_strIDPhone = idPhones.join(u',');
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3DelPhoneFromAddressBookGroup(const QString& login, const QString& password,
                                          QObject* context, TRequestHandler handler,
                                          const QString& idAddressBook, const QStringList& idPhones,
                                          int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3DelPhoneFromAddressBookGroup(publicKey, privateKey, context, std::move(handler),
                                                 idAddressBook, idPhones, code);
}
