#include "service/actions/api3_editaddressbook.h"

#include "service/apikeys.h"

TAPI3EditAddressBook::TAPI3EditAddressBook(const QString& strPublicKey,
                                           const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3EditAddressBook::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("idAddressBook"), m_strIDAddressBook},
                  {QStringLiteral("newName"), m_strNewName, TAPI3Param::SentIfNotEmpty},
                  {QStringLiteral("newDescr"), m_strNewDescr, TAPI3Param::SentIfNotEmpty}});
}

bool StartAPI3EditAddressBook(const QString& publicKey, const QString& privateKey, QObject* context,
                              TRequestHandler handler, const QString& idAddressBook,
                              const QString& newName, const QString& newDescr, int& code) {
    auto* request = new TAPI3EditAddressBook(publicKey, privateKey);
    request->m_strIDAddressBook = idAddressBook;
    request->m_strNewName = newName;
    request->m_strNewDescr = newDescr;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3EditAddressBook(const QString& login, const QString& password, QObject* context,
                             TRequestHandler handler, const QString& idAddressBook,
                             const QString& newName, const QString& newDescr, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3EditAddressBook(publicKey, privateKey, context, std::move(handler),
                                    idAddressBook, newName, newDescr, code);
}
