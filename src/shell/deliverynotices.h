#pragma once

#include "service/session.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QSystemTrayIcon;
class TDeliveryWatch;
class TDesktopNotice;

// Word of the campaigns a main window sent in this run: each is followed until
// its messages have their final status, then a desktop notice tells how many
// were delivered and how many not, and a click on it asks the window to open
// the campaign. Where no notification service answers, the tray's message
// says it; without a tray, the window's status line. Nothing is followed with
// the setting off, and nothing outlives the window. UI thread.
class TDeliveryNotices : public QObject {
    Q_OBJECT
public:
    using TStatus = std::function<void(const QString& text)>;
    // tray may be null.
    TDeliveryNotices(QSystemTrayIcon* tray, TStatus status, QObject* parent);

    // Asked after with the account that sent it.
    void Follow(const TServiceSession& session, const QString& campaignId, const QString& name);

    // Its intervals are the tests' to shorten.
    TDeliveryWatch* Watch() const { return m_watch; }

Q_SIGNALS:
    void openCampaign(const QString& campaignId);

private:
    void Fetch(const QString& campaignId,
               const std::function<void(bool ok, const QStringList& statuses)>& reply);
    void Done(const QString& campaignId, const QString& name, qsizetype delivered,
              qsizetype failed);
    void ShowElsewhere(const QString& title, const QString& body, const QString& campaignId);

    QSystemTrayIcon* m_tray;
    TStatus m_status;
    TDeliveryWatch* m_watch;
    TDesktopNotice* m_notice = nullptr;         // made with the first notice
    QHash<QString, TServiceSession> m_sessions; // of the campaigns followed
    QString m_trayCampaign;                     // of the tray's last message
};
