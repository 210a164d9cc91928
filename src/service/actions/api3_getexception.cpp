/*
 * Builds getException. Each filter is sent only when it is not empty, so with all three empty the
 * request asks for every exception. ParseExceptionList reads the answer, and the third form field
 * is true as for the other list requests.
 */
#include "service/actions/api3_getexception.h"

TServiceAction<TLstExceptions> GetExceptionAction(const QString& idException, const QString& phone,
                                                  const QString& idAddresBook) {
    return {{QStringLiteral("getException"),
             {KeyParam(),
              SumParam(),
              {QStringLiteral("from"), {}, TAPI3Param::SentIfNotEmpty},
              {QStringLiteral("offset"), {}, TAPI3Param::SentIfNotEmpty},
              {QStringLiteral("idAddresBook"), idAddresBook, TAPI3Param::SentIfNotEmpty},
              {QStringLiteral("idException"), idException, TAPI3Param::SentIfNotEmpty},
              {QStringLiteral("phone"), phone, TAPI3Param::SentIfNotEmpty}},
             true},
            ParseExceptionList};
}
