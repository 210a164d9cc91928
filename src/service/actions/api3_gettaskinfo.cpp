#include "service/actions/api3_gettaskinfo.h"

#include "service/apikeys.h"

TAPI3GetTaskInfo::TAPI3GetTaskInfo(const QString& strPublicKey, const QString& strPrivateKey)
    : TAPI3Key(strPublicKey, strPrivateKey) {}

TFormLines TAPI3GetTaskInfo::GetParams() const {
    return Lines({KeyParam(), SumParam(), {QStringLiteral("taskIds"), m_strID}});
}

namespace {

template <class Handler>
bool Start(const QString& publicKey, const QString& privateKey, QObject* context, Handler handler,
           const QStringList& ids, int& code) {
    auto* request = new TAPI3GetTaskInfo(publicKey, privateKey);
    request->m_strID = ids.join(u',');
    return StartRequest(request, context, std::move(handler), code);
}

template <class Handler>
bool Call(const QString& login, const QString& password, QObject* context, Handler handler,
          const QStringList& ids, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           Start(publicKey, privateKey, context, std::move(handler), ids, code);
}

} // namespace

bool StartAPI3GetTaskInfo(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QStringList& ids, int& code) {
    return Start(publicKey, privateKey, context, std::move(handler), ids, code);
}

bool CallAPI3GetTaskInfo(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QStringList& ids, int& code) {
    return Call(login, password, context, std::move(handler), ids, code);
}

bool CallAPI3GetTaskInfo(const QString& login, const QString& password, QObject* context,
                         TBytesHandler handler, const QStringList& ids, int& code) {
    return Call(login, password, context, std::move(handler), ids, code);
}
