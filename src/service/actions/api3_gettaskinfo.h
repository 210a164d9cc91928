#pragma once

#include "service/action.h"

// State of single messages; the ids travel comma-separated.
TServiceAction<TLstTaskInfo> GetTaskInfoAction(const QStringList& ids);
