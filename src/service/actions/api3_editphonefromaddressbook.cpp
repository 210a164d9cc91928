/*
 * Builds editPhone with id, phone and variables passed as given, none of them with an if-not-empty
 * mode. Success means the decoded text is exactly "true"; the decoded answer is returned either
 * way.
 */
#include "service/actions/api3_editphonefromaddressbook.h"

TServiceAction<bool> EditPhoneAction(const QString& idPhone, const QString& phone,
                                     const QString& variables) {
    return {{QStringLiteral("editPhone"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("idPhone"), idPhone},
              {QStringLiteral("phone"), phone},
              {QStringLiteral("variables"), variables}}},
            [](const QByteArray& answer, bool& made) {
                const TAnswer decoded = ParseSuccessful(QString::fromUtf8(answer));
                made = decoded.text == QLatin1String("true");
                return decoded;
            }};
}
