#include "service/actions/api3_getaddressbook.h"

#include "service/apikeys.h"

TAPI3GetAddressBook::TAPI3GetAddressBook(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3GetAddressBook::GetParams() const {
    return Lines(
        {KeyParam(),
         SumParam(),
         {QStringLiteral("idAddressBook"), m_strIDAddressBook, TAPI3Param::SentIfNotEmpty}});
}

namespace {

template <class Handler>
bool Start(const QString& publicKey, const QString& privateKey, QObject* context, Handler handler,
           const QString& idAddressBook, int& code) {
    auto* request = new TAPI3GetAddressBook(publicKey, privateKey);
    request->m_strIDAddressBook = idAddressBook;
    return StartRequest(request, context, std::move(handler), code);
}

template <class Handler>
bool Call(const QString& login, const QString& password, QObject* context, Handler handler,
          const QString& idAddressBook, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           Start(publicKey, privateKey, context, std::move(handler), idAddressBook, code);
}

} // namespace

bool StartAPI3GetAddressBook(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& idAddressBook, int& code) {
    return Start(publicKey, privateKey, context, std::move(handler), idAddressBook, code);
}

bool CallAPI3GetAddressBook(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& idAddressBook, int& code) {
    return Call(login, password, context, std::move(handler), idAddressBook, code);
}

bool CallAPI3GetAddressBook(const QString& login, const QString& password, QObject* context,
                            TBytesHandler handler, const QString& idAddressBook, int& code) {
    return Call(login, password, context, std::move(handler), idAddressBook, code);
}
