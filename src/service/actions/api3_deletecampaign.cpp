#include "service/actions/api3_deletecampaign.h"

TServiceAction<bool> DeleteCampaignAction(const QString& campaignId) {
    bool isNumber = false;
    const qint32 id = campaignId.toInt(&isNumber);
    return {{QStringLiteral("deleteCampaign"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("id"), QString::number(id),
               id != 0 ? TAPI3Param::Sent : TAPI3Param::SignedOnly}},
             false,
             !isNumber},
            [](const QByteArray& answer, bool& done) {
                const TAnswer decoded = ParseDeleteCampaign(QString::fromUtf8(answer));
                done = decoded.ok;
                return decoded;
            }};
}

bool StartAPI3DeleteCampaign(const QString& publicKey, const QString& privateKey, QObject* context,
                             TRequestHandler handler, const QString& campaignId, int& code) {
    return StartForm(DeleteCampaignAction(campaignId).form, {publicKey, privateKey}, context,
                     std::move(handler), code);
}

bool CallAPI3DeleteCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& campaignId, int& code) {
    return CallForm(DeleteCampaignAction(campaignId).form, login, password, context,
                    std::move(handler), code);
}
