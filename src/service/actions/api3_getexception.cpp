#include "service/actions/api3_getexception.h"

#include "service/apikeys.h"

TAPI3GetException::TAPI3GetException(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3GetException::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("from"), m_sFrom, TAPI3Param::SentIfNotEmpty},
                  {QStringLiteral("offset"), m_sOffset, TAPI3Param::SentIfNotEmpty},
                  {QStringLiteral("idAddresBook"), m_strIDAddresBook, TAPI3Param::SentIfNotEmpty},
                  {QStringLiteral("idException"), m_strIDException, TAPI3Param::SentIfNotEmpty},
                  {QStringLiteral("phone"), m_strPhone, TAPI3Param::SentIfNotEmpty}});
}

namespace {

template <class Handler>
bool Start(const QString& publicKey, const QString& privateKey, QObject* context, Handler handler,
           const QString& idException, const QString& phone, const QString& idAddresBook,
           int& code) {
    auto* request = new TAPI3GetException(publicKey, privateKey);
    request->m_strIDException = idException;
    request->m_strPhone = phone;
    request->m_strIDAddresBook = idAddresBook;
    return StartRequest(request, context, std::move(handler), code);
}

template <class Handler>
bool Call(const QString& login, const QString& password, QObject* context, Handler handler,
          const QString& idException, const QString& phone, const QString& idAddresBook,
          int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           Start(publicKey, privateKey, context, std::move(handler), idException, phone,
                 idAddresBook, code);
}

} // namespace

bool StartAPI3GetException(const QString& publicKey, const QString& privateKey, QObject* context,
                           TRequestHandler handler, const QString& idException,
                           const QString& phone, const QString& idAddresBook, int& code) {
    return Start(publicKey, privateKey, context, std::move(handler), idException, phone,
                 idAddresBook, code);
}

bool CallAPI3GetException(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& idException, const QString& phone,
                          const QString& idAddresBook, int& code) {
    return Call(login, password, context, std::move(handler), idException, phone, idAddresBook,
                code);
}

bool CallAPI3GetException(const QString& login, const QString& password, QObject* context,
                          TBytesHandler handler, const QString& idException, const QString& phone,
                          const QString& idAddresBook, int& code) {
    return Call(login, password, context, std::move(handler), idException, phone, idAddresBook,
                code);
}
