/*
 * Builds editAddressbook with the book id as given. An empty newName or newDescr is left out, so
 * that field keeps its value: ("12", "", "vip") changes only the description. Success means the
 * decoded text is exactly "true".
 */
#include "service/actions/api3_editaddressbook.h"

TServiceAction<bool> EditAddressBookAction(const QString& idAddressBook, const QString& newName,
                                           const QString& newDescr) {
    return {{QStringLiteral("editAddressbook"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("idAddressBook"), idAddressBook},
              {QStringLiteral("newName"), newName, TAPI3Param::SentIfNotEmpty},
              {QStringLiteral("newDescr"), newDescr, TAPI3Param::SentIfNotEmpty}}},
            [](const QByteArray& answer, bool& made) {
                const TAnswer decoded = ParseSuccessful(QString::fromUtf8(answer));
                made = decoded.text == QLatin1String("true");
                return decoded;
            }};
}
