#include "service/actions/api3_getsendtypes.h"

TServiceAction<TSendTypeList> GetSendTypesAction(const QString& lang) {
    return {
        {QStringLiteral("getSendTypes"), {KeyParam(), SumParam(), {QStringLiteral("lng"), lang}}},
        TextDecoder<TSendTypeList>(ParseSendTypes)};
}

bool CallAPI3GetSendTypes(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& lang, int& code) {
    return CallForm(GetSendTypesAction(lang).form, login, password, context, std::move(handler),
                    code);
}
