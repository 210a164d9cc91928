/*
 * Follow records the sending session for each campaign and hands the campaign to TDeliveryWatch,
 * which asks for statuses through Fetch and signals Done when it is finished. Done builds the
 * notice texts and shows them through a TDesktopNotice made on first use. When that notice reports
 * it is unavailable, ShowElsewhere falls back to the tray message or the status callback.
 */
#include "shell/deliverynotices.h"

#include "core/desktopnotice.h"
#include "core/langtext.h"
#include "core/settings.h"
#include "service/actions/api3_getcampaigndeliverystats.h"
#include "statistics/deliverywatch.h"

#include <QSystemTrayIcon>

#include <utility>

TDeliveryNotices::TDeliveryNotices(QSystemTrayIcon* tray, TStatus status, QObject* parent)
    : QObject(parent), m_tray(tray), m_status(std::move(status)) {
    setObjectName(QStringLiteral("deliveryNotices"));
    // Every status request the watch makes goes out with the session of the account that sent that
    // campaign.
    m_watch = new TDeliveryWatch(
        [this](const QString& campaignId, std::function<void(bool, const QStringList&)> reply) {
            Fetch(campaignId, reply);
        },
        this);
    connect(m_watch, &TDeliveryWatch::deliveryDone, this, &TDeliveryNotices::Done);
    if (m_tray)
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            // std::exchange empties the remembered campaign, so a second click on the same message
            // opens nothing.
            if (!m_trayCampaign.isEmpty())
                Q_EMIT openCampaign(std::exchange(m_trayCampaign, {}));
        });
}

void TDeliveryNotices::Follow(const TServiceSession& session, const QString& campaignId,
                              const QString& name) {
    if (!Settings().bDeliveryNotice || campaignId.isEmpty())
        return;
    // A campaign that is followed again has its session replaced.
    m_sessions.insert(campaignId, session);
    m_watch->Watch(campaignId, name);
}

void TDeliveryNotices::Fetch(const QString& campaignId,
                             const std::function<void(bool, const QStringList&)>& reply) {
    const auto session = m_sessions.constFind(campaignId);
    // Either case stops every campaign, not only this one: the watch is cleared, all sessions are
    // dropped and the reply reports failure.
    if (!Settings().bDeliveryNotice || session == m_sessions.cend()) {
        // Turned off since: nothing more is asked.
        m_watch->Clear();
        m_sessions.clear();
        reply(false, {});
        return;
    }
    session->Call<QStringList>(
        this, GetCampaignDeliveryStatusesAction(campaignId),
        [reply](const TResult<QStringList>& result) { reply(result.ok, result.value); });
}

void TDeliveryNotices::Done(const QString& campaignId, const QString& name, qsizetype delivered,
                            qsizetype failed) {
    // The session is dropped before the setting is checked, so a finished campaign is forgotten
    // even when no notice is shown.
    m_sessions.remove(campaignId);
    // An answer already on its way when the notices were turned off.
    if (!Settings().bDeliveryNotice)
        return;
    const QString title =
        FormatLangText(LangText("messages", "DeliveryDoneTitle", "Delivery done: %s"), {name});
    const QString body =
        FormatLangText(LangText("messages", "DeliveryDoneBody", "%d delivered, %d not delivered"),
                       {QString::number(delivered), QString::number(failed)});
    if (!m_notice) {
        // The session bus is joined with the first notice: a window that sends
        // nothing keeps no bus thread and no bus library pages.
        m_notice = new TDesktopNotice(this);
        connect(m_notice, &TDesktopNotice::activated, this, &TDeliveryNotices::openCampaign);
        connect(m_notice, &TDesktopNotice::unavailable, this, &TDeliveryNotices::ShowElsewhere);
    }
    // The campaign id goes along with the notice, so activated can pass it on to openCampaign and
    // unavailable can pass it to ShowElsewhere.
    m_notice->Show(title, body, campaignId);
}

void TDeliveryNotices::ShowElsewhere(const QString& title, const QString& body,
                                     const QString& campaignId) {
    // The tray is used only when it is visible and can show messages, and the campaign is then
    // kept for messageClicked. Otherwise the status callback gets "title. body", and with neither
    // of them nothing is shown.
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        m_trayCampaign = campaignId;
        m_tray->showMessage(title, body);
    } else if (m_status) {
        m_status(title + QStringLiteral(". ") + body);
    }
}
