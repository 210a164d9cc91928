#pragma once

#include "service/action.h"

// A mailing to an online book. Left at their defaults, time, batches, lifetime,
// control number and send option are the service's own.
struct TBookMailing {
    QString sender = {};
    QString listId = {};
    QString text = {};
    QString datetime = {};
    QString batch = QStringLiteral("0");
    QString batchInterval = QStringLiteral("0");
    QString lifetime = QStringLiteral("0");
    QString controlPhone = {};
    QString sendOption = QStringLiteral("{}");
};

// Sends a mailing to an online book; the service's id for it and its price.
TServiceAction<TCampaignTaken> CreateCampaignAction(const TBookMailing& mailing);
