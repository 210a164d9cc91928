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

bool StartAPI3SetCurrency(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QString& currency, int& code) {
    return StartForm(SetCurrencyAction(currency).form, {publicKey, privateKey}, context,
                     std::move(handler), code);
}

bool CallAPI3SetCurrency(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QString& currency, int& code) {
    return CallForm(SetCurrencyAction(currency).form, login, password, context, std::move(handler),
                    code);
}
