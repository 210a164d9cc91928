#include "service/actions/api3_getcampaignlist.h"

#include "service/apikeys.h"

TAPI3GetCampaignList::TAPI3GetCampaignList(const QString& strPublicKey,
                                           const QString& strPrivateKey, qint32 from, qint32 offset)
    : TAPI3Key(strPublicKey, strPrivateKey), m_From(from), m_Offset(offset) {}

TFormLines TAPI3GetCampaignList::GetParams() const {
    return Lines({KeyParam(),
                  SumParam(),
                  {QStringLiteral("from"), QString::number(m_From),
                   m_From >= 0 ? TAPI3Param::Sent : TAPI3Param::SignedOnly},
                  {QStringLiteral("offset"), QString::number(m_Offset),
                   m_Offset >= 0 ? TAPI3Param::Sent : TAPI3Param::SignedOnly},
                  {QStringLiteral("orderby"), QStringLiteral("desc")}});
}

namespace {

template <class Handler>
bool Start(const QString& publicKey, const QString& privateKey, QObject* context, Handler handler,
           qint32 from, qint32 offset, int& code) {
    auto* request = new TAPI3GetCampaignList(publicKey, privateKey, from, offset);
    return StartRequest(request, context, std::move(handler), code);
}

template <class Handler>
bool Call(const QString& login, const QString& password, QObject* context, Handler handler,
          qint32 from, qint32 offset, int& code) {
    QString publicKey, privateKey;
    return KeysForCall(login, password, publicKey, privateKey, code) &&
           Start(publicKey, privateKey, context, std::move(handler), from, offset, code);
}

} // namespace

bool StartAPI3GetCampaignList(const QString& publicKey, const QString& privateKey, QObject* context,
                              TRequestHandler handler, qint32 from, qint32 offset, int& code) {
    return Start(publicKey, privateKey, context, std::move(handler), from, offset, code);
}

bool CallAPI3GetCampaignList(const QString& login, const QString& password, QObject* context,
                             TRequestHandler handler, qint32 from, qint32 offset, int& code) {
    return Call(login, password, context, std::move(handler), from, offset, code);
}

bool CallAPI3GetCampaignList(const QString& login, const QString& password, QObject* context,
                             TBytesHandler handler, qint32 from, qint32 offset, int& code) {
    return Call(login, password, context, std::move(handler), from, offset, code);
}
