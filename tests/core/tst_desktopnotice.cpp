/*
 * Starts a private dbus-daemon session bus for the whole test case and checks TDesktopNotice
 * against it. One test registers TFakeNotifications under the desktop notification service name on
 * a server connection. It then shows a notice from a separate client connection and sends
 * ActionInvoked signals back. The other test uses a bus without that service, and an address that
 * cannot be reached, and expects unavailable instead. initTestCase must run first, since both
 * tests connect to the address it reads.
 */
#include "core/desktopnotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// The notification service of a desktop, as far as a notice needs it.
class TFakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One "summary|body" entry per Notify call; its size is the id handed back, so the first
    // notice gets id 1.
    QStringList shown;
    QStringList actions;

public Q_SLOTS:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actionList, const QVariantMap&, int) {
        shown << summary + u'|' + body;
        // Replaced on each call, so it holds only the actions of the latest notice.
        actions = actionList;
        return uint(shown.size());
    }
};

class TstDesktopNotice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // --print-address=1 writes the bus address to standard output, where it is read once;
        // --nofork keeps the daemon as this process's child, so kill() in cleanupTestCase ends it.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is needed");
        QVERIFY(m_bus.waitForReadyRead(10'000));
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }
    void cleanupTestCase() {
        m_bus.kill();
        m_bus.waitForFinished();
    }

    // Shown through the service; a click on it names the notice, a click on
    // another notice or another action does not.
    void shownAndClicked() {
        QDBusConnection server = QDBusConnection::connectToBus(m_address, "server");
        TFakeNotifications fake;
        QVERIFY(server.registerService("org.freedesktop.Notifications"));
        QVERIFY(server.registerObject("/org/freedesktop/Notifications", &fake,
                                      QDBusConnection::ExportAllSlots));
        TDesktopNotice notice(QDBusConnection::connectToBus(m_address, "client"), nullptr);
        QSignalSpy activated(&notice, &TDesktopNotice::activated);
        QSignalSpy unavailable(&notice, &TDesktopNotice::unavailable);
        notice.Show("Delivery done", "Delivered 9, failed 1", "campaign:42");
        QTRY_COMPARE(fake.shown, QStringList{"Delivery done|Delivered 9, failed 1"});
        QCOMPARE(fake.actions.value(0), QString("default"));

        const auto invoke = [&server](uint id, const QString& action) {
            QDBusMessage signal = QDBusMessage::createSignal(
                "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
            signal << id << action;
            server.send(signal);
        };
        // Id 7 was never handed out and "other" is not the default action, so only the third
        // signal, id 1 with "default", may activate the notice.
        invoke(7, "default");
        invoke(1, "other");
        invoke(1, "default");
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toString(), QString("campaign:42"));
        // A second click on the same notice must not fire again; the wait gives any stray emission
        // time to arrive.
        invoke(1, "default");
        QTest::qWait(100);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(unavailable.size(), 0);
        server.unregisterService("org.freedesktop.Notifications");
    }

    // No notification service on the bus, or no bus: handed back to be shown
    // another way.
    void withoutServiceHandedBack() {
        TDesktopNotice notice(QDBusConnection::connectToBus(m_address, "lonely"), nullptr);
        QSignalSpy unavailable(&notice, &TDesktopNotice::unavailable);
        notice.Show("Delivery done", "body", "campaign:1");
        QTRY_COMPARE(unavailable.size(), 1);
        // Argument 2 of unavailable carries the key passed as Show's third argument.
        QCOMPARE(unavailable.at(0).at(2).toString(), QString("campaign:1"));

        // With an unreachable address, unavailable is expected at once, so the count is checked
        // without QTRY.
        TDesktopNotice noBus(QDBusConnection::connectToBus("unix:path=/nonexistent", "none"),
                             nullptr);
        QSignalSpy handed(&noBus, &TDesktopNotice::unavailable);
        noBus.Show("t", "b", "k");
        QCOMPARE(handed.size(), 1);
    }

private:
    QProcess m_bus;
    QString m_address;
};

QTEST_GUILESS_MAIN(TstDesktopNotice)
#include "tst_desktopnotice.moc"
