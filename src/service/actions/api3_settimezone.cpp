#include "service/actions/api3_settimezone.h"

TServiceAction<bool> SetTimeZoneAction(const QString& zone) {
    return {{QStringLiteral("settimezone"), {KeyParam(), SumParam(), {QStringLiteral("tz"), zone}}},
            [](const QByteArray& answer, bool& made) {
                const TAnswer decoded = ParseSuccessful(QString::fromUtf8(answer));
                made = decoded.text == QLatin1String("true");
                return decoded;
            }};
}

bool StartAPI3SetTimeZone(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QString& zone, int& code) {
    return StartForm(SetTimeZoneAction(zone).form, {publicKey, privateKey}, context,
                     std::move(handler), code);
}

bool CallAPI3SetTimeZone(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QString& zone, int& code) {
    return CallForm(SetTimeZoneAction(zone).form, login, password, context, std::move(handler),
                    code);
}
