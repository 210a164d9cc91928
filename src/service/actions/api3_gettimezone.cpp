/*
 * Builds gettimezone with no params beyond key and sum. The zone id is set to ParseTimeZone's text
 * even when the answer failed.
 */
#include "service/actions/api3_gettimezone.h"

TServiceAction<QString> GetTimeZoneAction() {
    return {{QStringLiteral("gettimezone"), {KeyParam(), SumParam()}},
            [](const QByteArray& answer, QString& id) {
                const TAnswer decoded = ParseTimeZone(QString::fromUtf8(answer));
                id = decoded.text;
                return decoded;
            }};
}
