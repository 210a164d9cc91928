#include "service/actions/api3_deladdressbook.h"

#include "service/apikeys.h"

TAPI3DelAddressBook::TAPI3DelAddressBook(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3DelAddressBook::GetParams() const {
    return Lines({KeyParam(), SumParam(), {QStringLiteral("idAddressBook"), m_strIDAddressBook}});
}

bool StartAPI3DelAddressBook(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& idAddressBook, int& code) {
    auto* request = new TAPI3DelAddressBook(publicKey, privateKey);
    request->m_strIDAddressBook = idAddressBook;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3DelAddressBook(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& idAddressBook, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3DelAddressBook(publicKey, privateKey, context, std::move(handler),
                                   idAddressBook, code);
}
