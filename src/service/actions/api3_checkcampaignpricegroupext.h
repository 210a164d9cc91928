#pragma once

#include "service/action.h"
#include "service/sendtypes.h"

// The detailed price of a text to phones, as CheckCampaignPriceExtAction.
TServiceAction<TOperatorsList>
CheckCampaignPriceGroupExtAction(const QString& sender, const QString& text,
                                 const TTextList& phones, const TTextList& personal,
                                 const QString& sendOption, const QString& lang);
