/*
 * Builds checkCampaignPriceGroupExt with sendOption first, then key, sum, sender, text, the phones
 * with personal values from PhonesParam, and lng; the answer goes through ParseCampaignPriceExt
 * into an operator list.
 */
#include "service/actions/api3_checkcampaignpricegroupext.h"

TServiceAction<TOperatorsList>
CheckCampaignPriceGroupExtAction(const QString& sender, const QString& text,
                                 const TTextList& phones, const TTextList& personal,
                                 const QString& sendOption, const QString& lang) {
    return {{QStringLiteral("checkCampaignPriceGroupExt"),
             {{QStringLiteral("sendOption"), sendOption},
              KeyParam(),
              SumParam(),
              {QStringLiteral("sender"), sender},
              {QStringLiteral("text"), text},
              PhonesParam(phones, personal),
              {QStringLiteral("lng"), lang}}},
            TextDecoder<TOperatorsList>(ParseCampaignPriceExt)};
}
