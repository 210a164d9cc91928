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

bool StartAPI3CheckCampaignPrice(const QString& publicKey, const QString& privateKey,
                                 QObject* context, TRequestHandler handler, const QString& sender,
                                 const QString& text, const QString& listId, int& code) {
    return StartForm(CheckCampaignPriceAction(sender, text, listId).form, {publicKey, privateKey},
                     context, std::move(handler), code);
}

bool CallAPI3CheckCampaignPrice(const QString& login, const QString& password, QObject* context,
                                TRequestHandler handler, const QString& sender, const QString& text,
                                const QString& listId, int& code) {
    return CallForm(CheckCampaignPriceAction(sender, text, listId).form, login, password, context,
                    std::move(handler), code);
}
