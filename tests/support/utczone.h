#pragma once

#include "service/records.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// The computer's zone set to UTC and the service's zones emptied for one test,
// both put back when it ends, also when a check fails midway.
class TUtcComputer {
public:
    TUtcComputer() : m_oldZone(qgetenv("TZ")) {
        qputenv("TZ", "UTC");
        tzset();
        TimeZones.Clear();
    }
    ~TUtcComputer() {
        TimeZones.Clear();
        TimeZones.UserZone.clear();
        TimeZones.UserOffset = 0;
        if (m_oldZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_oldZone);
        tzset();
    }
    TUtcComputer(const TUtcComputer&) = delete;
    TUtcComputer& operator=(const TUtcComputer&) = delete;

private:
    QByteArray m_oldZone;
};
