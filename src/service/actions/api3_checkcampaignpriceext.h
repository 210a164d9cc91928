#pragma once

#include "service/action.h"
#include "service/sendtypes.h"

// The detailed price of a text to an address book: per operator, with the
// route choice of sendOption and texts in language lang.
TServiceAction<TOperatorsList>
CheckCampaignPriceExtAction(const QString& sender, const QString& text, const QString& listId,
                            const QString& sendOption, const QString& lang);
