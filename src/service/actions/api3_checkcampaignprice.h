#pragma once

#include "service/action.h"

// The price of a text to an address book.
TServiceAction<TAmount> CheckCampaignPriceAction(const QString& sender, const QString& text,
                                                 const QString& listId);

// For the windows that have not moved to the session yet.
bool StartAPI3CheckCampaignPrice(const QString& publicKey, const QString& privateKey,
                                 QObject* context, TRequestHandler handler, const QString& sender,
                                 const QString& text, const QString& listId, int& code);
bool CallAPI3CheckCampaignPrice(const QString& login, const QString& password, QObject* context,
                                TRequestHandler handler, const QString& sender, const QString& text,
                                const QString& listId, int& code);
