/*
 * Builds setNewCurrency with the currency as given. Success means ParseSuccessful's text is
 * exactly "true", and the decoded answer is returned either way.
 */
#include "service/actions/api3_setcurrency.h"

TServiceAction<bool> SetCurrencyAction(const QString& currency) {
    return {{QStringLiteral("setNewCurrency"),
             {KeyParam(), SumParam(), {QStringLiteral("currency"), currency}}},
            [](const QByteArray& answer, bool& made) {
                const TAnswer decoded = ParseSuccessful(QString::fromUtf8(answer));
                made = decoded.text == QLatin1String("true");
                return decoded;
            }};
}
