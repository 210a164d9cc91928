/*
 * Builds the delAddressbook request for one book id. The decoder reports success only when
 * ParseSuccessful's text is exactly "true", and it returns the decoded answer either way.
 */
#include "service/actions/api3_deladdressbook.h"

TServiceAction<bool> DelAddressBookAction(const QString& idAddressBook) {
    return {{QStringLiteral("delAddressbook"),
             {KeyParam(), SumParam(), {QStringLiteral("idAddressBook"), idAddressBook}}},
            [](const QByteArray& answer, bool& made) {
                const TAnswer decoded = ParseSuccessful(QString::fromUtf8(answer));
                made = decoded.text == QLatin1String("true");
                return decoded;
            }};
}
