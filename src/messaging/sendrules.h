#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

struct TListForSend;

// Name the send view's "Save" link proposes for a message.
QString ProposeTemplateName(const QString& message);

// "sms_lifetime" of the lifetime list's entry.
QString LifetimeValue(int index);

// A start time picked in the computer's zone, as the service takes it: UTC,
// "yyyy-MM-dd HH:mm:ss".
QString ScheduleToUtc(const QDateTime& local);

// Whether the computer's offset from UTC at `at` differs from the account's.
bool ZoneDiffers(const QDateTime& at, int accountOffsetMinutes);

// Adds the price of one answer ("12,5 USD") to the mailing's total; a positive
// amount counts, the currency code is remembered. Returns true when that was
// the last request of the mailing.
bool AddPrice(TListForSend& list, const QString& price);

// The detail of a refused recipient list: the first line that holds something
// but no valid number, counted from 1, its text cut when long; empty when
// there is none.
QString FirstBadLineText(const QStringList& lines);

// Language code of price and route requests for the application language.
QString PriceLanguage(const QString& appLanguage);
