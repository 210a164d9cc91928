/*
 * Builds the createCampaign request from a TBookMailing. KeyParam and SumParam lead the form, each
 * mailing field follows under the service's own name, and ParseCreateCampaign reads the answer
 * through TextDecoder into a TCampaignTaken.
 */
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
