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

// For the windows that have not moved to the session yet.
bool CallAPI3CreateCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& sender, const QString& listId,
                            const QString& text, int& code);
bool CallAPI3CreateCampaign(const QString& login, const QString& password, QObject* context,
                            TRequestHandler handler, const QString& sender, const QString& listId,
                            const QString& text, const QString& datetime, const QString& batch,
                            const QString& batchInterval, const QString& lifetime,
                            const QString& controlPhone, const QString& sendOption, int& code);
