#pragma once

#include "service/action.h"
#include "service/sendtypes.h"

// The detailed price of a text to phones, as CheckCampaignPriceExtAction.
TServiceAction<TOperatorsList>
CheckCampaignPriceGroupExtAction(const QString& sender, const QString& text,
                                 const TTextList& phones, const TTextList& personal,
                                 const QString& sendOption, const QString& lang);

// For the windows that have not moved to the session yet.
bool CallAPI3CheckCampaignPriceGroupExt(const QString& login, const QString& password,
                                        QObject* context, TRequestHandler handler,
                                        const QString& sender, const QString& text,
                                        const QStringList& phones, const QStringList& personal,
                                        const QString& sendOption, const QString& lang, int& code);
