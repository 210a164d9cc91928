/*
 * Builds settimezone, sending the zone as "tz". Success means ParseSuccessful's text is exactly
 * "true", so any other text counts as not made.
 */
#include "service/actions/api3_settimezone.h"

TServiceAction<bool> SetTimeZoneAction(const QString& zone) {
    return {{QStringLiteral("settimezone"), {KeyParam(), SumParam(), {QStringLiteral("tz"), zone}}},
            [](const QByteArray& answer, bool& made) {
                const TAnswer decoded = ParseSuccessful(QString::fromUtf8(answer));
                made = decoded.text == QLatin1String("true");
                return decoded;
            }};
}
