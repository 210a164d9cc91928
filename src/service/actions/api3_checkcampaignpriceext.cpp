/*
 * Builds checkCampaignPriceExt with sendOption placed before the key, then sum, sender, text,
 * list_id and lng; the answer is read as text into an operator list by ParseCampaignPriceExt.
 */
#include "service/actions/api3_checkcampaignpriceext.h"

TServiceAction<TOperatorsList>
CheckCampaignPriceExtAction(const QString& sender, const QString& text, const QString& listId,
                            const QString& sendOption, const QString& lang) {
    return {{QStringLiteral("checkCampaignPriceExt"),
             {{QStringLiteral("sendOption"), sendOption},
              KeyParam(),
              SumParam(),
              {QStringLiteral("sender"), sender},
              {QStringLiteral("text"), text},
              {QStringLiteral("list_id"), listId},
              {QStringLiteral("lng"), lang}}},
            TextDecoder<TOperatorsList>(ParseCampaignPriceExt)};
}
