#include "service/actions/api3_addphonetoexceptions.h"

#include "service/apikeys.h"

TAPI3AddPhoneToExceptions::TAPI3AddPhoneToExceptions(const QString& strPublicKey,
                                                     const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3AddPhoneToExceptions::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("idPhone"), m_strIDPhone, TAPI3Param::SentIfNotEmpty},
                  {QStringLiteral("phone"), m_strPhone, TAPI3Param::SentIfNotEmpty},
                  {QStringLiteral("reason"), m_strReason, TAPI3Param::SentIfNotEmpty}});
}

bool StartAPI3AddPhoneToExceptions(const QString& publicKey, const QString& privateKey,
                                   QObject* context, TRequestHandler handler,
                                   const QString& idPhone, const QString& phone,
                                   const QString& reason, int& code) {
    if (idPhone.isEmpty() && phone.isEmpty())
        return RefuseStart(code);
    auto* request = new TAPI3AddPhoneToExceptions(publicKey, privateKey);
    request->m_strIDPhone = idPhone;
    request->m_strPhone = phone;
    request->m_strReason = reason;
    return StartRequest(request, context, std::move(handler), code);
}

bool CallAPI3AddPhoneToExceptions(const QString& login, const QString& password, QObject* context,
                                  TRequestHandler handler, const QString& idPhone,
                                  const QString& phone, const QString& reason, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           StartAPI3AddPhoneToExceptions(publicKey, privateKey, context, std::move(handler),
                                         idPhone, phone, reason, code);
}
