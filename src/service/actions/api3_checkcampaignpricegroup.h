#pragma once

#include "service/action.h"

// The price of a text to phones, with one personal value per phone line.
TServiceAction<TAmount> CheckCampaignPriceGroupAction(const QString& sender, const QString& text,
                                                      const TTextList& phones,
                                                      const TTextList& personal);

// For the windows that have not moved to the session yet.
bool StartAPI3CheckCampaignPriceGroup(const QString& publicKey, const QString& privateKey,
                                      QObject* context, TRequestHandler handler,
                                      const QString& sender, const QString& text,
                                      const QStringList& phones, const QStringList& personal,
                                      int& code);
bool CallAPI3CheckCampaignPriceGroup(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& sender, const QString& text,
                                     const QStringList& phones, const QStringList& personal,
                                     int& code);
