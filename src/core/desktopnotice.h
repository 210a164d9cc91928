#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

// A desktop notification through the freedesktop notification service on the
// session bus. Where no such service answers, `unavailable` hands the notice
// back for the window to show another way (the tray's message).
class TDesktopNotice : public QObject {
    Q_OBJECT
public:
    explicit TDesktopNotice(QObject* parent = nullptr);
    TDesktopNotice(const QDBusConnection& bus, QObject* parent);

    // Shows title and body with a default action; clicking the notice emits
    // activated(key). Returns at once.
    void Show(const QString& title, const QString& body, const QString& key);

Q_SIGNALS:
    void activated(const QString& key);
    void unavailable(const QString& title, const QString& body, const QString& key);

private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QHash<uint, QString> m_keys; // notices shown, by the service's id
};
