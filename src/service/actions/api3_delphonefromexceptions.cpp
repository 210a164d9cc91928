#include "service/actions/api3_delphonefromexceptions.h"

#include "service/apikeys.h"

TAPI3DelPhoneFromExceptions::TAPI3DelPhoneFromExceptions(const QString& strPublicKey,
                                                         const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3DelPhoneFromExceptions::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("idException"), m_strIDException, TAPI3Param::SentIfNotEmpty},
                  {QStringLiteral("idPhone"), m_strIDPhone, TAPI3Param::SentIfNotEmpty},
                  {QStringLiteral("phone"), m_strPhone, TAPI3Param::SentIfNotEmpty}});
}

bool StartAPI3DelPhoneFromExceptions(const QString& publicKey, const QString& privateKey,
                                     QObject* context, TRequestHandler handler,
                                     const QString& idPhone, const QString& phone,
                                     const QString& idException, int& code) {
    if (idPhone.isEmpty() && phone.isEmpty() && idException.isEmpty())
        return RefuseStart(code);
    auto* request = new TAPI3DelPhoneFromExceptions(publicKey, privateKey);
    request->m_strIDPhone = idPhone;
    request->m_strPhone = phone;
    request->m_strIDException = idException;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3DelPhoneFromExceptions(const QString& login, const QString& password, QObject* context,
                                    TRequestHandler handler, const QString& idPhone,
                                    const QString& phone, const QString& idException, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3DelPhoneFromExceptions(publicKey, privateKey, context, std::move(handler),
                                           idPhone, phone, idException, code);
}
