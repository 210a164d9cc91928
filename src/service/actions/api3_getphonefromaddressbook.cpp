#include "service/actions/api3_getphonefromaddressbook.h"

#include "service/apikeys.h"

TAPI3GetPhoneFromAddressBook::TAPI3GetPhoneFromAddressBook(const QString& strPublicKey,
                                                           const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3GetPhoneFromAddressBook::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("idAddressBook"), m_strIDAddressBook, TAPI3Param::SentIfNotEmpty},
                  {QStringLiteral("idPhone"), m_strIDPhone, TAPI3Param::SentIfNotEmpty}});
}

namespace {

template <class Handler>
bool Start(const QString& publicKey, const QString& privateKey, QObject* context, Handler handler,
           const QString& idAddressBook, const QString& idPhone, int& code) {
    auto* request = new TAPI3GetPhoneFromAddressBook(publicKey, privateKey);
    request->m_strIDAddressBook = idAddressBook;
    request->m_strIDPhone = idPhone;
    return StartRequest(request, context, std::move(handler), code);
}

template <class Handler>
bool Call(const QString& login, const QString& password, QObject* context, Handler handler,
          const QString& idAddressBook, const QString& idPhone, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           Start(publicKey, privateKey, context, std::move(handler), idAddressBook, idPhone, code);
}

} // namespace

bool StartAPI3GetPhoneFromAddressBook(const QString& publicKey, const QString& privateKey,
                                      QObject* context, TRequestHandler handler,
                                      const QString& idAddressBook, const QString& idPhone,
                                      int& code) {
    return Start(publicKey, privateKey, context, std::move(handler), idAddressBook, idPhone, code);
}

bool CallAPI3GetPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code) {
    return Call(login, password, context, std::move(handler), idAddressBook, idPhone, code);
}

bool CallAPI3GetPhoneFromAddressBook(const QString& login, const QString& password,
                                     QObject* context, TBytesHandler handler,
                                     const QString& idAddressBook, const QString& idPhone,
                                     int& code) {
    return Call(login, password, context, std::move(handler), idAddressBook, idPhone, code);
}
