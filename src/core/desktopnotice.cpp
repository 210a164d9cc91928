/*
 * Sends notices to the freedesktop notification service over D-Bus without waiting. Each notice's
 * key is remembered under the id the service returns. A click on the default action emits
 * activated with that key, and a close forgets it. With no bus connection, or a failed call,
 * unavailable hands the notice back.
 */
#include "core/desktopnotice.h"

#include "core/veluralng.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

} // namespace

TDesktopNotice::TDesktopNotice(QObject* parent)
    : TDesktopNotice(QDBusConnection::sessionBus(), parent) {}

TDesktopNotice::TDesktopNotice(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
    // With no connection, no service signals are subscribed and Show falls back at once.
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(OnClosed(uint, uint)));
}

void TDesktopNotice::Show(const QString& title, const QString& body, const QString& key) {
    if (!m_bus.isConnected()) {
        Q_EMIT unavailable(title, body, key);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QString open = LangString(QStringLiteral("messages"), QStringLiteral("NoticeOpen"),
                                    QStringLiteral("Open"));
    // Notify's arguments in order: app name, replaces-id 0 for a new notice, icon, summary, body,
    // actions as id/label pairs, hints, and timeout -1 for the server's default.
    call << QCoreApplication::applicationName() << uint(0) << QStringLiteral("velura-sms") << title
         << body << QStringList{kDefaultAction, open} << QVariantMap() << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, title, body, key] {
        // deleteLater is used because the watcher is still emitting finished.
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError())
            Q_EMIT unavailable(title, body, key);
        else
            m_keys.insert(reply.value(), key);
    });
}

void TDesktopNotice::OnActionInvoked(uint id, const QString& action) {
    const auto found = m_keys.constFind(id);
    // Actions other than the default one, and ids this object never recorded, are ignored.
    if (found == m_keys.cend() || action != kDefaultAction)
        return;
    // The key is copied before erase invalidates the iterator, and erasing makes one notice
    // activate at most once.
    const QString key = *found;
    m_keys.erase(found);
    Q_EMIT activated(key);
}

// Every close drops the key, whatever the reason, so m_keys holds only open notices.
void TDesktopNotice::OnClosed(uint id, uint) {
    m_keys.remove(id);
}
