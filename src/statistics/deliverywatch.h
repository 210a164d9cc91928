#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// Where the messages of a campaign stand: the service's own status values
// ("DELIVERED", "NOT_DELIVERED", "INVALID_PHONE_NUMBER", "SPAM" are final;
// "SENT" and "0", the queue, are not).
struct TDeliveryTally {
    qsizetype delivered = 0;
    qsizetype failed = 0;
    qsizetype pending = 0;
    bool Done() const { return pending == 0 && delivered + failed > 0; }
    bool operator==(const TDeliveryTally&) const = default;
};
TDeliveryTally TallyDelivery(const QStringList& statuses);

// Follows the campaigns sent in this run until every message has a final
// status, then says so once. Asks one campaign at a time, less often the
// longer a campaign takes; a failed question is asked again later. Nothing is
// kept past the run.
class TDeliveryWatch : public QObject {
    Q_OBJECT
public:
    // Hands the campaign's message statuses (service values) to the reply, or
    // ok = false. The reply may come later; it must come once.
    using TFetch =
        std::function<void(const QString& campaignId,
                           std::function<void(bool ok, const QStringList& statuses)> reply)>;

    explicit TDeliveryWatch(TFetch fetch, QObject* parent = nullptr);

    void Watch(const QString& campaignId, const QString& name);
    bool IsWatching(const QString& campaignId) const { return m_watched.contains(campaignId); }
    // Stops following every campaign (the notices were turned off).
    void Clear();
    // The first wait; each later one is half as long again, up to `longest`.
    void SetIntervals(int firstMs, int longestMs);

Q_SIGNALS:
    void deliveryDone(const QString& campaignId, const QString& name, qsizetype delivered,
                      qsizetype failed);

private:
    struct TWatched {
        QString name;
        int waitMs = 0;
        qint64 dueMs = 0;
    };
    void Plan();
    void AskNext();

    TFetch m_fetch;
    QHash<QString, TWatched> m_watched;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_asking = false;
    int m_firstMs = 15'000;
    int m_longestMs = 300'000;
};
