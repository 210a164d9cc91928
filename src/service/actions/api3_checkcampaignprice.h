#pragma once

#include "service/action.h"

// The price of a text to an address book.
TServiceAction<TAmount> CheckCampaignPriceAction(const QString& sender, const QString& text,
                                                 const QString& listId);
