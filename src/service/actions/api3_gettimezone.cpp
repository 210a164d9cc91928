#include "service/actions/api3_gettimezone.h"

TServiceAction<QString> GetTimeZoneAction() {
    return {{QStringLiteral("gettimezone"), {KeyParam(), SumParam()}},
            [](const QByteArray& answer, QString& id) {
                const TAnswer decoded = ParseTimeZone(QString::fromUtf8(answer));
                id = decoded.text;
                return decoded;
            }};
}

bool StartAPI3GetTimeZone(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, int& code) {
    return StartForm(GetTimeZoneAction().form, {publicKey, privateKey}, context, std::move(handler),
                     code);
}

bool CallAPI3GetTimeZone(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, int& code) {
    return CallForm(GetTimeZoneAction().form, login, password, context, std::move(handler), code);
}
