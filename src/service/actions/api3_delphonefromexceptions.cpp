/*
 * Builds delPhoneFromExceptions, sending each of the three identifiers only when it is not empty.
 * The decoder's result is ParseDelException's ok flag, not a comparison of text.
 */
#include "service/actions/api3_delphonefromexceptions.h"

TServiceAction<bool> DelPhoneFromExceptionsAction(const QString& idPhone, const QString& phone,
                                                  const QString& idException) {
    return {{QStringLiteral("delPhoneFromExceptions"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("idException"), idException, TAPI3Param::SentIfNotEmpty},
              {QStringLiteral("idPhone"), idPhone, TAPI3Param::SentIfNotEmpty},
              {QStringLiteral("phone"), phone, TAPI3Param::SentIfNotEmpty}},
             false,
             idPhone.isEmpty() && phone.isEmpty() && idException.isEmpty()},
            [](const QByteArray& answer, bool& done) {
                const TAnswer decoded = ParseDelException(QString::fromUtf8(answer));
                done = decoded.ok;
                return decoded;
            }};
}
