// Word when delivery is done, end to end: the Pro and Lite windows send to the
// sandbox, its clock is moved past delivery, and the desktop notice comes
// through a notification service on a private bus.
#include "core/desktopnotice.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "messaging/views/checkprice.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/sendsms.h"
#include "modalanswerer.h"
#include "sandbox/sandboxserver.h"
#include "shell/deliverynotices.h"
#include "shell/mainpro.h"
#include "shell/wndmain.h"
#include "statistics/deliverywatch.h"
#include "statistics/statisticsview.h"
#include "testhome.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <atomic>

namespace {

const QString kLogin = QStringLiteral("demo@velura.example");

// The desktop's notification service, as far as a notice needs it.
class TFakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList shown; // summary "|" body

public Q_SLOTS:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown << summary + u'|' + body;
        return uint(shown.size());
    }
};

template <typename T> T* Find(QObject* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no %s", name);
    return found;
}

// The counts a notice body tells; {-1, -1} when it tells none.
std::pair<int, int> Counts(const QString& text) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+) delivered, (\\d+) not delivered")).match(text);
    if (!m.hasMatch())
        return {-1, -1};
    return {m.captured(1).toInt(), m.captured(2).toInt()};
}

// The window's follower, asking at once and then often.
TDeliveryNotices* Notices(QObject* window) {
    auto* notices = Find<TDeliveryNotices>(window, "deliveryNotices");
    notices->Watch()->SetIntervals(20, 200);
    return notices;
}

} // namespace

class TstDeliveryNotices : public QObject {
    Q_OBJECT
    QProcess& m_bus;
    const QString m_address;
    std::atomic<int> m_asked{0}; // delivery questions the service got
    TSandboxServer m_server;
    TFakeNotifications m_fake;

    void Register(bool on) {
        QDBusConnection server = QDBusConnection::connectToBus(m_address, "server");
        if (on) {
            QVERIFY(server.registerService("org.freedesktop.Notifications"));
            QVERIFY(server.registerObject("/org/freedesktop/Notifications", &m_fake,
                                          QDBusConnection::ExportAllSlots));
        } else {
            server.unregisterObject("/org/freedesktop/Notifications");
            QVERIFY(server.unregisterService("org.freedesktop.Notifications"));
        }
    }

    // A click on the notice numbered `id` (from 1, as the fake hands them out).
    void Click(uint id) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << QStringLiteral("default");
        QDBusConnection::connectToBus(m_address, "server").send(signal);
    }

    // Sends from the Pro send view to numbers, through the price check.
    static void ProSend(TfrmMainPro& window, const QString& numbers) {
        TfrmSendSMS* send = nullptr;
        QTRY_VERIFY((send = window.findChild<TfrmSendSMS*>()) && send->isVisible());
        Find<QComboBox>(send, "edtSmsFrom")->setEditText("Velura");
        Find<TMemo>(send, "mmMessage")->setPlainText("Doors open at nine");
        Find<TMemo>(send, "mmManualInput")->setPlainText(numbers);
        QTRY_VERIFY(Find<QPushButton>(send, "btnSend")->isEnabled());
        Find<QPushButton>(send, "btnSend")->click();
        TfrmCheckPrice* price = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((price = send->findChild<TfrmCheckPrice*>()) && !price->IsBusy(),
                                 10000);
        Find<QPushButton>(price, "btnSend")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!send->IsSending(), 10000);
    }

    // Answers the boxes and leaves the price check to ProSend.
    static void LeavePriceCheck(TModalAnswerer& answerer) {
        answerer.onDialog = [](QDialog* dialog) {
            if (!qobject_cast<TfrmCheckPrice*>(dialog))
                dialog->reject();
        };
    }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        // The scratch home leaves the desktop's bus; the private one stands in.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        TSandboxOptions options;
        options.seed = true;
        options.log = [](const QString&) {};
        options.onAction = [this](const QString& action, const auto&) {
            if (action == QLatin1String("getCampaignDeliveryStats"))
                ++m_asked;
        };
        QString error;
        QVERIFY2(m_server.Start(options, &error), qPrintable(error));
        SetServiceDomainForRun(m_server.Domain());
        QString english = QStringLiteral("English");
        SelectLanguage(english);
        TSettings& s = Settings();
        s.sName = kLogin;
        s.sPassword = QStringLiteral("demo1234");
        s.bConfirmed = true;
        s.bCheckNewVersion = false;
        s.bAckBeforeSending = true;
        s.bAutoOpenReport = false;
        Register(true);
    }
    void cleanupTestCase() {
        m_bus.kill();
        m_bus.waitForFinished();
    }

    // The counts come once every message is final, they add up to what was
    // sent and to what the details show; a click opens those details.
    void proNoticeOpensDetails() {
        Settings().iPro = 0;
        Settings().bDeliveryNotice = true;
        m_fake.shown.clear();
        TfrmMainPro window;
        window.show();
        Notices(&window);
        TModalAnswerer answerer;
        LeavePriceCheck(answerer);
        ProSend(window, "380671110401\n380671110402\n380501110403");
        QTest::qWait(300);
        QVERIFY(m_fake.shown.isEmpty()); // still on its way
        // The bus is joined for the first notice, not with the window.
        QVERIFY(!Notices(&window)->findChild<TDesktopNotice*>());
        QVERIFY(m_server.AdvanceClock(120));
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.shown.size(), 1, 10000);
        const QStringList notice = m_fake.shown.first().split(u'|');
        QCOMPARE(notice.first(), "Delivery done: 3 numbers");
        const auto [delivered, failed] = Counts(notice.last());
        QCOMPARE(delivered + failed, 3);

        Click(1);
        TfrmStatistics* statistics = nullptr;
        QTRY_VERIFY((statistics = window.findChild<TfrmStatistics*>()) && statistics->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(statistics->InDetails() && statistics->lstStatistics2.Count() == 3,
                                 10000);
        QCOMPARE(statistics->lstStatistics2.Status.count("Delivered"), delivered);
        QVERIFY(statistics->lstStatistics2.Phone.contains("380501110403"));
    }

    // Lite: a click opens the report; with no notification service the window's
    // status line tells the counts instead.
    void liteNoticeAndFallback() {
        Settings().iPro = 1;
        Settings().bDeliveryNotice = true;
        Settings().bAckBeforeSending = false;
        m_fake.shown.clear();
        TwndMain window;
        window.show();
        Notices(&window);
        TModalAnswerer answerer;
        QTRY_VERIFY_WITH_TIMEOUT(window.windowTitle().contains(u'['), 10000);
        const auto send = [&](const QString& number) {
            window.ChangeTo(ttOne);
            Find<QComboBox>(&window, "edFrom")->setEditText("Velura");
            Find<QComboBox>(&window, "edTo")->setEditText(number);
            Find<TMemo>(&window, "edMsg")->setPlainText("Doors open at nine");
            window.btSendClick();
            QTRY_VERIFY_WITH_TIMEOUT(!window.IsBusy(), 10000);
            QVERIFY(m_server.AdvanceClock(120));
        };
        send("380671110501");
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.shown.size(), 1, 10000);
        QVERIFY(m_fake.shown.first().startsWith("Delivery done: 380671110501|"));
        QCOMPARE(Counts(m_fake.shown.first()).first + Counts(m_fake.shown.first()).second, 1);
        answerer.dialogs.clear();
        Click(1);
        QTRY_COMPARE(answerer.dialogs, QStringList{"TwndReport"});

        Register(false);
        send("380671110502");
        QLabel* status = Find<QLabel>(&window, "lbRes");
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith("Delivery done: 380671110502. "), 10000);
        QCOMPARE(Counts(status->text()).first + Counts(status->text()).second, 1);
        Register(true);
    }

    // Turned off, no campaign is followed and the service is not asked; turned
    // off while one is followed, the questions stop and nothing is told.
    void offAsksNothing() {
        Settings().iPro = 0;
        Settings().bAckBeforeSending = true;
        Settings().bDeliveryNotice = false;
        m_fake.shown.clear();
        m_asked = 0;
        TfrmMainPro window;
        window.show();
        Notices(&window);
        TModalAnswerer answerer;
        LeavePriceCheck(answerer);
        ProSend(window, "380671110601");
        QVERIFY(m_server.AdvanceClock(120));
        QTest::qWait(500);
        QCOMPARE(m_asked.load(), 0);
        QVERIFY(m_fake.shown.isEmpty());

        Settings().bDeliveryNotice = true;
        ProSend(window, "380671110602");
        QTRY_VERIFY(m_asked.load() > 0);
        Settings().bDeliveryNotice = false;
        QVERIFY(m_server.AdvanceClock(120));
        QTest::qWait(500);
        const int asked = m_asked.load();
        QTest::qWait(500);
        QCOMPARE(m_asked.load(), asked);
        QVERIFY(m_fake.shown.isEmpty());
        Settings().bDeliveryNotice = true;
    }

public:
    TstDeliveryNotices(QProcess& bus, const QString& address) : m_bus(bus), m_address(address) {}
};

int main(int argc, char** argv) {
    // The private bus is the session bus before anything connects to one.
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!bus.waitForStarted() || !bus.waitForReadyRead(10'000))
        qFatal("dbus-daemon is needed");
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    QApplication app(argc, argv);
    TstDeliveryNotices test(bus, address);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deliverynotices.moc"
