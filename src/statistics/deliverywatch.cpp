/*
 * Follows campaigns added through Watch until every one of their messages has a final status, then
 * emits deliveryDone once and drops the campaign. Each watched campaign sits in a hash keyed by id
 * with its next due time on a monotonic clock. Plan arms a single-shot timer for the earliest due
 * time, and AskNext fetches that campaign. While an answer is awaited, m_asking keeps Plan from
 * arming the timer, so only one question is open at a time.
 */
#include "statistics/deliverywatch.h"

#include <QPointer>

#include <limits>

TDeliveryTally TallyDelivery(const QStringList& statuses) {
    TDeliveryTally tally;
    for (const QString& status : statuses) {
        // "0" counts as pending, like "SENT"; any other value, an empty text included, counts as
        // failed.
        if (status == QLatin1String("DELIVERED"))
            ++tally.delivered;
        else if (status == QLatin1String("SENT") || status == QLatin1String("0"))
            ++tally.pending;
        else
            ++tally.failed;
    }
    return tally;
}

TDeliveryWatch::TDeliveryWatch(TFetch fetch, QObject* parent)
    : QObject(parent), m_fetch(std::move(fetch)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TDeliveryWatch::AskNext);
    m_clock.start();
}

void TDeliveryWatch::SetIntervals(int firstMs, int longestMs) {
    m_firstMs = firstMs;
    m_longestMs = longestMs;
}

void TDeliveryWatch::Clear() {
    m_watched.clear();
    m_timer.stop();
}

void TDeliveryWatch::Watch(const QString& campaignId, const QString& name) {
    if (campaignId.isEmpty() || m_watched.contains(campaignId))
        return;
    m_watched.insert(campaignId, {name, m_firstMs, m_clock.elapsed() + m_firstMs});
    Plan();
}

void TDeliveryWatch::Plan() {
    if (m_asking || m_watched.isEmpty())
        return;
    qint64 due = std::numeric_limits<qint64>::max();
    for (const TWatched& watched : std::as_const(m_watched))
        due = std::min(due, watched.dueMs);
    m_timer.start(int(std::max<qint64>(0, due - m_clock.elapsed())));
}

void TDeliveryWatch::AskNext() {
    QString next;
    qint64 due = std::numeric_limits<qint64>::max();
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it)
        if (it->dueMs < due) {
            due = it->dueMs;
            next = it.key();
        }
    if (next.isEmpty())
        return;
    m_asking = true;
    QPointer<TDeliveryWatch> alive(this);
    m_fetch(next, [alive, next](bool ok, const QStringList& statuses) {
        if (!alive)
            return;
        alive->m_asking = false;
        const auto found = alive->m_watched.find(next);
        if (found == alive->m_watched.end()) {
            alive->Plan();
            return;
        }
        const TDeliveryTally tally = ok ? TallyDelivery(statuses) : TDeliveryTally();
        if (tally.Done()) {
            const QString name = found->name;
            alive->m_watched.erase(found);
            Q_EMIT alive->deliveryDone(next, name, tally.delivered, tally.failed);
        } else {
            // With the defaults the waits go 15 s, 22.5 s, 33.75 s and on, up to 300 s. A failed
            // fetch tallies nothing, so Done() is false and the campaign is asked again later.
            found->waitMs = std::min(alive->m_longestMs, found->waitMs + found->waitMs / 2);
            found->dueMs = alive->m_clock.elapsed() + found->waitMs;
        }
        if (alive)
            alive->Plan();
    });
}
