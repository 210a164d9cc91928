#include "service/actions/api3_sendsmsgroup.h"

TServiceAction<TCampaignTaken> SendSmsGroupAction(const TMailing& mailing) {
    return {{QStringLiteral("sendSmsGroup"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("sender"), mailing.sender},
              {QStringLiteral("text"), mailing.text},
              PhonesParam(mailing.phones, mailing.personal),
              {QStringLiteral("datetime"), mailing.datetime},
              {QStringLiteral("sms_lifetime"), mailing.lifetime},
              {QStringLiteral("batch"), mailing.batch},
              {QStringLiteral("batchinterval"), mailing.batchInterval},
              {QStringLiteral("controlnumber"), mailing.controlPhone},
              {QStringLiteral("sendOption"), mailing.sendOption}}},
            TextDecoder<TCampaignTaken>(ParseSendSmsGroup)};
}

bool CallAPI3SendSMSGroup(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& sender, const TTextList& phones,
                          const QString& text, const TTextList& personal, int& code) {
    return CallForm(
        SendSmsGroupAction({.sender = sender, .phones = phones, .text = text, .personal = personal})
            .form,
        login, password, context, std::move(handler), code);
}

bool CallAPI3SendSMSGroup(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& sender, const TTextList& phones,
                          const QString& text, const TTextList& personal, const QString& datetime,
                          const QString& batch, const QString& batchInterval,
                          const QString& lifetime, const QString& controlPhone,
                          const QString& sendOption, int& code) {
    return CallForm(SendSmsGroupAction({sender, phones, text, personal, datetime, batch,
                                        batchInterval, lifetime, controlPhone, sendOption})
                        .form,
                    login, password, context, std::move(handler), code);
}
