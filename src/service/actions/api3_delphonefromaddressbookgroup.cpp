/*
 * Builds delPhoneFromAddressBookGroup with the phone ids joined by commas, so {"7","9"} travels as
 * "7,9". An empty list joins to an empty string, which is not sent. Success means the decoded text
 * is exactly "true".
 */
#include "service/actions/api3_delphonefromaddressbookgroup.h"

TServiceAction<bool> DelPhoneFromAddressBookGroupAction(const QString& idAddressBook,
                                                        const QStringList& idPhones) {
    return {{QStringLiteral("delPhoneFromAddressBookGroup"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("idAddressBook"), idAddressBook},
              {QStringLiteral("idPhones"), idPhones.join(u','), TAPI3Param::SentIfNotEmpty}}},
            [](const QByteArray& answer, bool& made) {
                const TAnswer decoded = ParseSuccessful(QString::fromUtf8(answer));
                made = decoded.text == QLatin1String("true");
                return decoded;
            }};
}
