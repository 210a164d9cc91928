#pragma once

#include "service/zonename.h"

#include <QList>
#include <QString>
#include <QStringList>

// Rules of the delivery report, apart from its window.

// Offset of a time zone text such as "GMT+03:00", "GMT-3:30" or "UTC+2" in
// minutes; false for a text without "+" or "-" or with unreadable digits.
bool ReadZoneOffset(const QString& zone, int& minutes);

// The zone the report shows its times in for its zone setting: the computer's
// own when the offsets agree, another offset by itself, UTC (times unshifted)
// when the setting cannot be read.
TShownZone ReportZone(const QString& userZone, const TShownZone& computer);

// A service time as the report shows it: empty for "", "0" and the zero date;
// a "yyyy-MM-dd HH:mm:ss" time shifted by the zone's offset; any other text,
// or any text when the zone cannot be read, as it came.
QString ReportTime(const QString& serviceTime, const QString& userZone);

// Whole seconds from sent to done (never negative) when both are times of 19
// characters; empty otherwise.
QString ReportSpeed(const QString& sent, const QString& done);

// The ids of one refresh cut into requests of at most perRequest ids, in order.
QList<QStringList> TaskInfoBatches(const QStringList& ids, int perRequest);
