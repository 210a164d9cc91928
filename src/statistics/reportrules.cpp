#include "reportrules.h"

#include <QDateTime>

#include <algorithm>

namespace {

const QString kTimeLayout = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QDateTime ReadTime(const QString& text) {
    if (text.size() != 19)
        return {};
    QDateTime time = QDateTime::fromString(text, kTimeLayout);
    time.setTimeSpec(Qt::UTC);
    return time;
}

bool IsNoTime(const QString& text) {
    return text.isEmpty() || text == u'0' ||
           text.compare(QLatin1StringView("0000-00-00 00:00:00"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool ReadZoneOffset(const QString& zone, int& minutes) {
    qsizetype sign = 0;
    while (sign < zone.size() && zone[sign] != u'+' && zone[sign] != u'-')
        ++sign;
    if (sign == zone.size())
        return false;
    const QString offset = zone.mid(sign).section(u' ', 0, 0);
    const QString digits = offset.mid(1);
    bool okHours = false;
    bool okMinutes = true;
    int hours = 0;
    int mins = 0;
    const qsizetype colon = digits.indexOf(u':');
    if (colon < 0) {
        hours = digits.toInt(&okHours);
    } else {
        hours = digits.left(colon).toInt(&okHours);
        mins = digits.mid(colon + 1).toInt(&okMinutes);
    }
    if (!okHours || !okMinutes || hours < 0 || hours > 24 || mins < 0 || mins > 59)
        return false;
    minutes = (hours * 60 + mins) * (offset.startsWith(u'-') ? -1 : 1);
    return true;
}

QString ReportTime(const QString& serviceTime, const QString& userZone) {
    if (IsNoTime(serviceTime))
        return {};
    int minutes = 0;
    if (userZone.isEmpty() || !ReadZoneOffset(userZone, minutes))
        return serviceTime;
    const QDateTime time = ReadTime(serviceTime);
    return time.isValid() ? time.addSecs(qint64(minutes) * 60).toString(kTimeLayout) : serviceTime;
}

QString ReportSpeed(const QString& sent, const QString& done) {
    const QDateTime from = ReadTime(sent.trimmed());
    const QDateTime to = ReadTime(done.trimmed());
    if (!from.isValid() || !to.isValid())
        return {};
    return QString::number(std::max<qint64>(0, from.secsTo(to)));
}

QList<QStringList> TaskInfoBatches(const QStringList& ids, int perRequest) {
    QList<QStringList> batches;
    for (qsizetype start = 0; start < ids.size(); start += perRequest)
        batches.append(ids.mid(start, perRequest));
    return batches;
}

QString ReportLine(const QStringList& cells, QChar sep) {
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString& cell = cells[i];
        if (i > 0)
            line += sep;
        const bool quote = cell.contains(sep) || cell.contains(u'"') || cell.contains(u'\n') ||
                           cell.contains(u'\r');
        if (!quote) {
            line += cell;
            continue;
        }
        line += u'"';
        line += QString(cell).replace(QStringLiteral("\""), QStringLiteral("\"\""));
        line += u'"';
    }
    return line;
}
