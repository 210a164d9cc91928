/*
 * Simulates delivery without storing it: a hash of a message's id fixes its send delay (0 to 4 s
 * after its planned time), its outcome time (5 to 44 s after sending) and whether it is delivered
 * (90 of 100 hash values), cut short at the end of its lifetime. MessageStateAt reads that course
 * at any moment, and MessageSettledAt says when it stops changing. PlannedSendTime and
 * LifetimeSeconds give a plan's times, and ServiceDate prints times as text.
 */
#include "sandbox/delivery.h"

#include <QDate>

#include <algorithm>

const char* const kZeroDate = "0000-00-00 00:00:00";

namespace {

// Scrambles the id's bits so that neighbouring ids get unrelated delays and outcomes, while the
// same id always gives the same value.
quint64 Mix(quint64 x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

struct TCourse {
    qint64 sentAt;
    qint64 doneAt;
    bool delivered;
};

TCourse CourseOf(const TMessagePlan& plan) {
    const quint64 h = Mix(quint64(plan.id));
    TCourse c;
    // Each field reads other bits of h: with h % 5 = 3, (h >> 8) % 40 = 10 and plannedAt 1000,
    // sending is at 1003 and the outcome at 1018.
    c.sentAt = plan.plannedAt + qint64(h % 5);
    c.doneAt = c.sentAt + 5 + qint64((h >> 8) % 40);
    c.delivered = (h >> 16) % 100 < 90;
    if (c.doneAt > plan.expiresAt) {
        // The lifetime ran out before the operator confirmed delivery.
        c.doneAt = std::max(plan.expiresAt, c.sentAt);
        c.delivered = false;
    }
    return c;
}

} // namespace

TMessageState MessageStateAt(const TMessagePlan& plan, qint64 now) {
    TMessageState s;
    if (plan.invalid) {
        s.status = QStringLiteral("INVALID_PHONE_NUMBER");
        return s;
    }
    if (plan.held) {
        s.status = QStringLiteral("0");
        return s;
    }
    if (plan.plannedAt > plan.expiresAt) {
        // Its batch comes after the lifetime: never sent.
        s.status = now < plan.expiresAt ? QStringLiteral("0") : QStringLiteral("NOT_DELIVERED");
        // No send time is ever set: the message expires straight from the queue.
        s.doneAt = now < plan.expiresAt ? 0 : plan.expiresAt;
        return s;
    }
    const TCourse c = CourseOf(plan);
    if (now < c.sentAt) {
        s.status = QStringLiteral("0");
        return s;
    }
    s.sentAt = c.sentAt;
    if (now < c.doneAt) {
        s.status = QStringLiteral("SENT");
        return s;
    }
    s.doneAt = c.doneAt;
    s.status = c.delivered ? QStringLiteral("DELIVERED") : QStringLiteral("NOT_DELIVERED");
    return s;
}

qint64 MessageSettledAt(const TMessagePlan& plan) {
    if (plan.invalid)
        return 0;
    if (plan.plannedAt > plan.expiresAt)
        return plan.expiresAt;
    return CourseOf(plan).doneAt;
}

// Example: start 1000, seq 250, batch 100 and 5 minutes give batch 2, sent at 1000 + 2 * 5 * 60 =
// 1600.
qint64 PlannedSendTime(qint64 start, qint64 seq, int batch, int intervalMinutes) {
    if (batch <= 0 || intervalMinutes <= 0)
        return start;
    return start + (seq / batch) * qint64(intervalMinutes) * 60;
}

qint64 LifetimeSeconds(int hours) {
    // 0 or less gives 72 hours, 259200 s.
    return qint64(hours > 0 ? hours : 72) * 3600;
}

QString ServiceDate(qint64 secs) {
    if (secs <= 0)
        return QLatin1String(kZeroDate);
    // Written by hand, the last one kept: a campaign's delivery list has two
    // times per message, a million messages, many of them sent together.
    thread_local qint64 lastSecs = 0;
    thread_local QString lastText;
    // Example: 90061 s is day 1 and 3661 s into it, written 1970-01-02 01:01:01.
    if (secs != lastSecs) {
        int y = 0, m = 0, d = 0;
        QDate(1970, 1, 1).addDays(secs / 86400).getDate(&y, &m, &d);
        const int inDay = int(secs % 86400);
        char text[] = "0000-00-00 00:00:00";
        const auto put = [&text](int at, int value, int digits) {
            for (int i = at + digits - 1; i >= at; --i, value /= 10)
                text[i] = char('0' + value % 10);
        };
        put(0, y, 4);
        put(5, m, 2);
        put(8, d, 2);
        put(11, inDay / 3600, 2);
        put(14, inDay / 60 % 60, 2);
        put(17, inDay % 60, 2);
        lastText = QString::fromLatin1(text, 19);
        lastSecs = secs;
    }
    return lastText;
}
