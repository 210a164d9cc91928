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

// For the windows that have not moved to the session yet.
bool CallAPI3SendSMSGroup(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& sender, const TTextList& phones,
                          const QString& text, const TTextList& personal, int& code);
bool CallAPI3SendSMSGroup(const QString& login, const QString& password, QObject* context,
                          TRequestHandler handler, const QString& sender, const TTextList& phones,
                          const QString& text, const TTextList& personal, const QString& datetime,
                          const QString& batch, const QString& batchInterval,
                          const QString& lifetime, const QString& controlPhone,
                          const QString& sendOption, int& code);
