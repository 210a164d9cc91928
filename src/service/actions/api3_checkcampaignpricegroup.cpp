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

bool StartAPI3CheckCampaignPriceGroup(const QString& publicKey, const QString& privateKey,
                                      QObject* context, TRequestHandler handler,
                                      const QString& sender, const QString& text,
                                      const QStringList& phones, const QStringList& personal,
                                      int& code) {
    return StartForm(CheckCampaignPriceGroupAction(sender, text, phones, personal).form,
                     {publicKey, privateKey}, context, std::move(handler), code);
}

bool CallAPI3CheckCampaignPriceGroup(const QString& login, const QString& password,
                                     QObject* context, TRequestHandler handler,
                                     const QString& sender, const QString& text,
                                     const QStringList& phones, const QStringList& personal,
                                     int& code) {
    return CallForm(CheckCampaignPriceGroupAction(sender, text, phones, personal).form, login,
                    password, context, std::move(handler), code);
}
