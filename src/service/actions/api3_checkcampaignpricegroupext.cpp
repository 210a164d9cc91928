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

bool CallAPI3CheckCampaignPriceGroupExt(const QString& login, const QString& password,
                                        QObject* context, TRequestHandler handler,
                                        const QString& sender, const QString& text,
                                        const QStringList& phones, const QStringList& personal,
                                        const QString& sendOption, const QString& lang, int& code) {
    return CallForm(
        CheckCampaignPriceGroupExtAction(sender, text, phones, personal, sendOption, lang).form,
        login, password, context, std::move(handler), code);
}
