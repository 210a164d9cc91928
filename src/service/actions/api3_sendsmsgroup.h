#pragma once

#include "service/action.h"

// A mailing to phones: text to every phone, with one personal value per phone
// line. Time, batches, lifetime, control number and send option as the
// service takes them; left empty they keep its defaults.
struct TMailing {
    QString sender = {};
    // A million recipients from the command line stay the bytes of their file.
    TTextList phones = {};
    QString text = {};
    TTextList personal = {};
    QString datetime = {};
    QString batch = {};
    QString batchInterval = {};
    QString lifetime = QStringLiteral("0");
    QString controlPhone = {};
    QString sendOption = {};
};

// Sends a mailing to its phones; the service's id for it, and its price where
// the service told it.
TServiceAction<TCampaignTaken> SendSmsGroupAction(const TMailing& mailing);
