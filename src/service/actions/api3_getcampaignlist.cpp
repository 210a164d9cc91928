/*
 * Builds getCampaignList, always ordered "desc"; ParseCampaignList fills both the page's rows and
 * the account's total.
 */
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
