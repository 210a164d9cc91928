#include "service/actions/api3_gettaskinfo.h"

TServiceAction<TLstTaskInfo> GetTaskInfoAction(const QStringList& ids) {
    return {{QStringLiteral("gettaskinfo"),
             {KeyParam(), SumParam(), {QStringLiteral("taskIds"), ids.join(u',')}}},
            ParseTaskInfo};
}

bool StartAPI3GetTaskInfo(const QString& publicKey, const QString& privateKey, QObject* context,
                          TRequestHandler handler, const QStringList& ids, int& code) {
    return StartForm(GetTaskInfoAction(ids).form, {publicKey, privateKey}, context,
                     std::move(handler), code);
}

bool CallAPI3GetTaskInfo(const QString& login, const QString& password, QObject* context,
                         TRequestHandler handler, const QStringList& ids, int& code) {
    return CallForm(GetTaskInfoAction(ids).form, login, password, context, std::move(handler),
                    code);
}

bool CallAPI3GetTaskInfo(const QString& login, const QString& password, QObject* context,
                         TBytesHandler handler, const QStringList& ids, int& code) {
    return CallForm(GetTaskInfoAction(ids).form, login, password, context, std::move(handler),
                    code);
}
