#include "service/actions/api3_createcampaign.h"

TServiceAction<TCampaignTaken> CreateCampaignAction(const TBookMailing& mailing) {
    return {{QStringLiteral("createCampaign"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("sender"), mailing.sender},
              {QStringLiteral("text"), mailing.text},
              {QStringLiteral("list_id"), mailing.listId},
              {QStringLiteral("datetime"), mailing.datetime},
              {QStringLiteral("batch"), mailing.batch},
              {QStringLiteral("batchinterval"), mailing.batchInterval},
              {QStringLiteral("sms_lifetime"), mailing.lifetime},
              {QStringLiteral("controlnumber"), mailing.controlPhone},
              {QStringLiteral("sendOption"), mailing.sendOption}}},
            TextDecoder<TCampaignTaken>(ParseCreateCampaign)};
}

bool CallAPI3CreateCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& sender, const QString& listId,
                            const QString& text, int& code) {
    return CallForm(CreateCampaignAction({.sender = sender, .listId = listId, .text = text}).form,
                    login, password, context, std::move(handler), code);
}

bool CallAPI3CreateCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& sender, const QString& listId,
                            const QString& text, const QString& datetime, const QString& batch,
                            const QString& batchInterval, const QString& lifetime,
                            const QString& controlPhone, const QString& sendOption, int& code) {
    return CallForm(CreateCampaignAction({sender, listId, text, datetime, batch, batchInterval,
                                          lifetime, controlPhone, sendOption})
                        .form,
                    login, password, context, std::move(handler), code);
}
