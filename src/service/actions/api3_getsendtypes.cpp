/*
 * Builds getSendTypes, sending lang under the name "lng"; ParseSendTypes reads the answer through
 * TextDecoder.
 */
#include "service/actions/api3_getsendtypes.h"

TServiceAction<TSendTypeList> GetSendTypesAction(const QString& lang) {
    return {
        {QStringLiteral("getSendTypes"), {KeyParam(), SumParam(), {QStringLiteral("lng"), lang}}},
        TextDecoder<TSendTypeList>(ParseSendTypes)};
}
