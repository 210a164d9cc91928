/*
 * Builds the getUserBalance action with key, sum and currency, parsing the answer's amount and
 * currency into a TAmount.
 */
#include "service/actions/api3_checkbalance.h"

TServiceAction<TAmount> CheckBalanceAction(const QString& currency) {
    return {{QStringLiteral("getUserBalance"),
             {KeyParam(), SumParam(), {QStringLiteral("currency"), currency}}},
            [](const QByteArray& answer, TAmount& balance) {
                return ParseBalance(QString::fromUtf8(answer), balance.amount, balance.currency);
            }};
}
