/*
 * Builds the addPhoneToExceptions action, leaving out idPhone, phone and reason when they are
 * empty, and keeps the parsed exception id's text.
 */
#include "service/actions/api3_addphonetoexceptions.h"

TServiceAction<QString> AddPhoneToExceptionsAction(const QString& idPhone, const QString& phone,
                                                   const QString& reason) {
    // The last form flag is true only when neither idPhone nor phone is given.
    return {{QStringLiteral("addPhoneToExceptions"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("idPhone"), idPhone, TAPI3Param::SentIfNotEmpty},
              {QStringLiteral("phone"), phone, TAPI3Param::SentIfNotEmpty},
              {QStringLiteral("reason"), reason, TAPI3Param::SentIfNotEmpty}},
             false,
             idPhone.isEmpty() && phone.isEmpty()},
            [](const QByteArray& answer, QString& id) {
                const TAnswer decoded = ParseAddException(QString::fromUtf8(answer));
                id = decoded.text;
                return decoded;
            }};
}
