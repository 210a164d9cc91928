#include "service/actions/api3_gettimezonelist.h"

TServiceAction<TLstTimeZone> GetTimeZoneListAction() {
    return {{QStringLiteral("gettimezonelist"), {KeyParam(), SumParam()}, true}, ParseTimeZoneList};
}

bool StartAPI3GetTimeZoneList(const QString& publicKey, const QString& privateKey, QObject* context,
                              TRequestHandler handler, int& code) {
    return StartForm(GetTimeZoneListAction().form, {publicKey, privateKey}, context,
                     std::move(handler), code);
}

bool CallAPI3GetTimeZoneList(const QString& login, const QString& password, QObject* context,
                             TRequestHandler handler, int& code) {
    return CallForm(GetTimeZoneListAction().form, login, password, context, std::move(handler),
                    code);
}

bool CallAPI3GetTimeZoneList(const QString& login, const QString& password, QObject* context,
                             TBytesHandler handler, int& code) {
    return CallForm(GetTimeZoneListAction().form, login, password, context, std::move(handler),
                    code);
}
