/*
 * Builds delPhoneFromAddressBook. idPhone goes only when it is not empty, so an empty one asks for
 * every phone of the book, as the header states. Success means the decoded text is exactly "true".
 */
#include "service/actions/api3_delphonefromaddressbook.h"

TServiceAction<bool> DelPhoneFromAddressBookAction(const QString& idAddressBook,
                                                   const QString& idPhone) {
    return {{QStringLiteral("delPhoneFromAddressBook"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("idAddressBook"), idAddressBook},
              {QStringLiteral("idPhone"), idPhone, TAPI3Param::SentIfNotEmpty}}},
            [](const QByteArray& answer, bool& made) {
                const TAnswer decoded = ParseSuccessful(QString::fromUtf8(answer));
                made = decoded.text == QLatin1String("true");
                return decoded;
            }};
}
