#pragma once

#include "service/action.h"

// The price of a text to phones, with one personal value per phone line.
TServiceAction<TAmount> CheckCampaignPriceGroupAction(const QString& sender, const QString& text,
                                                      const TTextList& phones,
                                                      const TTextList& personal);
