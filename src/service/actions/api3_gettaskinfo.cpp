/*
 * Builds gettaskinfo with the ids comma-joined into taskIds; ParseTaskInfo reads the answer.
 */
#include "service/actions/api3_gettaskinfo.h"

TServiceAction<TLstTaskInfo> GetTaskInfoAction(const QStringList& ids) {
    return {{QStringLiteral("gettaskinfo"),
             {KeyParam(), SumParam(), {QStringLiteral("taskIds"), ids.join(u',')}}},
            ParseTaskInfo};
}
