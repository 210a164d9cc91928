/*
 * Builds checkCampaignPrice with key, sum, sender, text and list_id; the answer is read as UTF-8
 * text into a TAmount by ParseCampaignPrice.
 */
#include "service/actions/api3_checkcampaignprice.h"

TServiceAction<TAmount> CheckCampaignPriceAction(const QString& sender, const QString& text,
                                                 const QString& listId) {
    return {{QStringLiteral("checkCampaignPrice"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("sender"), sender},
              {QStringLiteral("text"), text},
              {QStringLiteral("list_id"), listId}}},
            TextDecoder<TAmount>(ParseCampaignPrice)};
}
