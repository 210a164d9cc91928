#pragma once

#include "messaging/textrules.h"

#include <QString>
#include <QStringList>

#include <memory>

// What a message becomes for each recipient once the service fills in the
// personal values. The placeholders number the columns of a phone book row:
// %1% is the recipient's phone, %2% the name (the first ";"-separated field of
// its values), %3% the next field and so on to %9%; an empty text where the
// values have fewer fields. Placeholders are those of the message itself: a
// value holding "%1%" stays as it is.
QString PersonalizeText(const QString& message, const QString& phone, const QString& personal);

// The same for many recipients of one message: the message is read once.
class TPersonalizer {
public:
    explicit TPersonalizer(const QString& message);
    ~TPersonalizer();
    TPersonalizer(const TPersonalizer&) = delete;
    TPersonalizer& operator=(const TPersonalizer&) = delete;
    QString Text(const QString& phone, const QString& personal) const;
    // Whether the message has placeholders at all.
    bool Personal() const;

private:
    std::unique_ptr<struct TMessageTemplate> m_template;
};

// The message's texts before it goes: the first recipients' own, with their
// counters, and the longest one any recipient gets, which decides the warning
// about parts.
struct TMessagePreview {
    static constexpr int kShown = 5;
    QStringList phones; // the first recipients, at most kShown
    QStringList texts;  // what each of them gets
    QList<TSmsCount> counts;
    TSmsCount longest;        // of the longest text of all recipients
    qsizetype longestAt = -1; // its recipient, -1 without recipients
    qsizetype recipients = 0;
};

// phones and personal as the send carries them (personal empty: no values,
// every recipient gets the message itself). Linear in the recipients; a
// million take a worker thread a fraction of a second.
TMessagePreview BuildMessagePreview(const QString& message, const QStringList& phones,
                                    const QStringList& personal);

// Which of two counts bills more: more parts, or as many with fewer characters
// left (an overflowing text is more than any that fits).
bool LongerCount(const TSmsCount& a, const TSmsCount& b);
