#include "service/actions/api3_getcampaignlist.h"

TServiceAction<TCampaignPage> GetCampaignListAction(qint32 from, qint32 offset) {
    return {{QStringLiteral("getCampaignList"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("from"), QString::number(from),
               from >= 0 ? TAPI3Param::Sent : TAPI3Param::SignedOnly},
              {QStringLiteral("offset"), QString::number(offset),
               offset >= 0 ? TAPI3Param::Sent : TAPI3Param::SignedOnly},
              {QStringLiteral("orderby"), QStringLiteral("desc")}},
             true},
            [](const QByteArray& answer, TCampaignPage& page) {
                return ParseCampaignList(answer, page.campaigns, page.total);
            }};
}

bool StartAPI3GetCampaignList(const QString& publicKey, const QString& privateKey, QObject* context,
                              TRequestHandler handler, qint32 from, qint32 offset, int& code) {
    return StartForm(GetCampaignListAction(from, offset).form, {publicKey, privateKey}, context,
                     std::move(handler), code);
}

bool CallAPI3GetCampaignList(const QString& login, const QString& password, QObject* context,
                             TRequestHandler handler, qint32 from, qint32 offset, int& code) {
    return CallForm(GetCampaignListAction(from, offset).form, login, password, context,
                    std::move(handler), code);
}

bool CallAPI3GetCampaignList(const QString& login, const QString& password, QObject* context,
                             TBytesHandler handler, qint32 from, qint32 offset, int& code) {
    return CallForm(GetCampaignListAction(from, offset).form, login, password, context,
                    std::move(handler), code);
}
