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

bool CallAPI3GetException(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& idException, const QString& phone,
                          const QString& idAddresBook, int& code) {
    return CallForm(GetExceptionAction(idException, phone, idAddresBook).form, login, password,
                    context, std::move(handler), code);
}

bool CallAPI3GetException(const QString& login, const QString& password, QObject* context,
                          TBytesHandler handler, const QString& idException, const QString& phone,
                          const QString& idAddresBook, int& code) {
    return CallForm(GetExceptionAction(idException, phone, idAddresBook).form, login, password,
                    context, std::move(handler), code);
}
