/*
 * Builds the deleteCampaign request after checking the id locally; the decoder's result is
 * ParseDeleteCampaign's ok flag.
 */
#include "service/actions/api3_deletecampaign.h"

TServiceAction<bool> DeleteCampaignAction(const QString& campaignId) {
    bool isNumber = false;
    // Parsed and printed again, "0042" travels as "42". Text that is no integer gives 0, which
    // keeps the id out of the sent form and sets the refuse flag.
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
