/*
 * Builds sendSmsGroup from a TMailing. PhonesParam makes the recipients' field from the phone and
 * personal lists together, and the other fields go under the service's names. ParseSendSmsGroup
 * reads the answer through TextDecoder into a TCampaignTaken.
 */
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
