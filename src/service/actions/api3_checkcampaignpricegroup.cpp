/*
 * Builds checkCampaignPriceGroup, turning the phones and their personal values into one parameter
 * with PhonesParam, and reads the price as text with ParseCampaignPrice, as the list variant does.
 */
#include "service/actions/api3_checkcampaignpricegroup.h"

TServiceAction<TAmount> CheckCampaignPriceGroupAction(const QString& sender, const QString& text,
                                                      const TTextList& phones,
                                                      const TTextList& personal) {
    return {{QStringLiteral("checkCampaignPriceGroup"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("sender"), sender},
              {QStringLiteral("text"), text},
              PhonesParam(phones, personal)}},
            TextDecoder<TAmount>(ParseCampaignPrice)};
}
