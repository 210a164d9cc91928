#pragma once

#include <QString>

// Delivery is simulated, not stored: a message's course follows from its id and its
// planned send time, so every reader at any moment sees the same progress and a
// restart changes nothing.
struct TMessagePlan {
    qint64 id = 0;
    qint64 plannedAt = 0; // seconds since the epoch, UTC
    qint64 expiresAt = 0; // end of the message's lifetime
    bool invalid = false;
    // Held by the service (pause, moderation): stays queued.
    bool held = false;
};

struct TMessageState {
    QString status;    // "0" (queue), SENT, DELIVERED, NOT_DELIVERED, INVALID_PHONE_NUMBER
    qint64 sentAt = 0; // 0: none
    qint64 doneAt = 0;
};

TMessageState MessageStateAt(const TMessagePlan& plan, qint64 now);

// The moment after which the message's state no longer changes.
qint64 MessageSettledAt(const TMessagePlan& plan);

// Send time of the seq-th message of a campaign sent in batches of `batch` messages
// every `intervalMinutes` (no batches when either is 0).
qint64 PlannedSendTime(qint64 start, qint64 seq, int batch, int intervalMinutes);

// Lifetime in hours as sent ("0": the service's maximum).
qint64 LifetimeSeconds(int hours);

// Campaign status numbers the statistics view translates.
enum TCampaignStatus {
    csQueue = 0,
    csSending = 2,
    csPosted = 3,
    csNoValidRecipients = 4,
    csPause = 8,
    csScheduled = 9,
    csModeration = 10,
};

QString ServiceDate(qint64 secs);
extern const char* const kZeroDate;
