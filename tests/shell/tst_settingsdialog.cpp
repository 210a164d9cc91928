// The settings dialog against the sandbox service.
#include "account/members.h"
#include "account/registrationdialog.h"
#include "askrequest.h"
#include "awaitcall.h"
#include "core/endpoints.h"
#include "core/secretstore.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/veluralng.h"
#include "fakekeyring.h"
#include "fakeserver.h"
#include "sandboxaccount.h"
#include "sandboxfixture.h"
#include "service/actions/api3_checkbalance.h"
#include "service/actions/api3_gettimezone.h"
#include "service/actions/api3_settimezone.h"
#include "service/apikeys.h"
#include "service/decoders.h"
#include "service/records.h"
#include "shell/settingsdialog.h"
#include "testhome.h"
#include "widgets/application.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// The account ResetSettings stores before each test; later checks compare the stored login and
// password with these values.
const QString kDemo = QStringLiteral("demo@velura.example");
const QString kDemoPassword = QStringLiteral("demo1234");

// Same lookup as in the other shell tests: qFatal ends the run when a control name is missing.
template <typename T> T* Find(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

// Closes the message boxes a flow opens and remembers their texts; other
// modal windows go to `other`.
class TModalWatcher : public QObject {
public:
    // A 20 ms timer looks for the active modal window. A message box has its text recorded and is
    // closed with Ok; any other modal goes to the callback. The timer fires inside the event loop
    // a modal window runs, so a click that opens a box returns only after the watcher has closed
    // it, and texts can be checked right after the click.
    explicit TModalWatcher(std::function<void(QWidget*)> other = {}) : m_other(std::move(other)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            } else if (modal && m_other) {
                m_other(modal);
            }
        });
        m_timer.start(20);
    }
    // Message texts in the order the boxes appeared.
    QStringList texts;

private:
    std::function<void(QWidget*)> m_other;
    // Owned by the watcher: polling stops when the watcher goes out of scope, so each watcher acts
    // only within its own test.
    QTimer m_timer;
};

// Currency code and zone id as the service reports them; both empty when the query could not
// finish.
struct TAccountState {
    QString currency;
    QString zone;
};

// What the service holds for an account, asked with the account's own keys.
TAccountState QueryAccount(QObject* context, const QString& login, const QString& password) {
    TAccountState state;
    // Keys are fetched for the given login, not taken from Settings, so the state read belongs to
    // that account.
    const TKeysResult keys = AwaitKeys(login, password, true);
    // Without keys nothing is asked and an empty state comes back.
    if (!keys.ok)
        return state;
    int answers = 0;
    int code = 0;
    // Both requests run at once; each callback counts its answer, and the wait below ends when
    // both have arrived.
    StartForm(
        CheckBalanceAction({}).form, keys.keys, context,
        [&](const QString& answer) {
            // Only the currency is kept; the balance and the parse result go unused.
            QString balance;
            (void)ParseBalance(answer, balance, state.currency);
            ++answers;
        },
        code);
    StartForm(
        GetTimeZoneAction().form, keys.keys, context,
        [&](const QString& answer) {
            state.zone = ParseTimeZone(answer).text;
            ++answers;
        },
        code);
    // The two answers get 10 seconds; on timeout the whole state comes back empty rather than half
    // filled.
    if (!QTest::qWaitFor([&] { return answers == 2; }, 10000))
        return {};
    return state;
}

bool SetServiceZone(const QString& login, const QString& password, const QString& zone) {
    // True when the service gave any answer to the zone change; an empty answer counts as failure.
    return !AskAction(TServiceSession(login, password), SetTimeZoneAction(zone)).isEmpty();
}

void ResetSettings() {
    // Every field back to its default, then the demo account and bNewUser false, so the sign-up
    // timer stays off unless a test sets bNewUser itself.
    Settings() = TSettings();
    Settings().sName = kDemo;
    Settings().sPassword = kDemoPassword;
    Settings().bNewUser = false;
}

} // namespace

// All tests share one sandbox server started once; init puts settings, currency sign, user zone,
// injected errors and the host override back before each test.
class TstSettingsDialog : public QObject {
    Q_OBJECT
    TSandboxServer m_server;

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SERVICE_IN_ENGLISH(m_server);
        // A fixed three-zone table replaces whatever the program would list, so index 0 is
        // America/New_York in every test. Offsets are seconds: -18000 is -5 h and 7200 is +2 h,
        // matching the captions.
        TimeZones.ID = QStringList{"America/New_York", "Europe/Kyiv", "Europe/London"};
        TimeZones.Caption =
            QStringList{"(GMT -05:00) New York", "(GMT +02:00) Kyiv", "(GMT +00:00) London"};
        TimeZones.Name = QStringList{"New York", "Kyiv", "London"};
        TimeZones.Offset = QStringList{"-18000", "7200", "0"};
    }

    void init() {
        ResetSettings();
        // The sign the currency tests expect before any change, since they change it.
        CurrencySign = QStringLiteral("$");
        // The zone the dialog preselects unless a test sets another.
        TimeZones.UserZone = QStringLiteral("Europe/Kyiv");
        m_server.ClearFaults();
        HostOverride.clear();
    }

    void saveStoresEveryField() {
        TwndSettings dialog;
        dialog.show();
        // Blanks and a tab around the login, which Save must trim; the password keeps its inner
        // blank, checked at the end.
        Find<QLineEdit>(&dialog, "edUname")->setText("  other@velura.example \t");
        Find<QLineEdit>(&dialog, "edPwd")->setText("pass word");
        Find<QCheckBox>(&dialog, "chbSavePassword")->setChecked(false);
        Find<QCheckBox>(&dialog, "chbAutoStart")->setChecked(true);
        Find<QCheckBox>(&dialog, "chbTray")->setChecked(false);
        Find<QCheckBox>(&dialog, "chbNewVersion")->setChecked(false);
        // The second interface button, stored as iPro 1.
        Find<QGroupBox>(&dialog, "rdgInterface")->findChildren<QRadioButton*>().at(1)->click();
        Find<QLineEdit>(&dialog, "edTime")->setText("17");
        Find<QCheckBox>(&dialog, "chbAcknowledgement")->setChecked(false);
        Find<QCheckBox>(&dialog, "chbAutoOpenReport")->setChecked(true);
        Find<QCheckBox>(&dialog, "chbDeliveryNotice")->setChecked(false);
        Find<QCheckBox>(&dialog, "chbNotification")->setChecked(true);
        Find<QLineEdit>(&dialog, "edNotification")->setText("25");
        // The number hints' country: "Automatic (…)" first, then by name.
        auto* country = Find<QComboBox>(&dialog, "cmbNumberCountry");
        QVERIFY(country->itemText(0).startsWith("Automatic ("));
        country->setCurrentIndex(country->findData("PL"));
        // Turning hints off disables the country box, but its chosen code is still stored.
        Find<QCheckBox>(&dialog, "chbNumberHints")->setChecked(false);
        QVERIFY(!country->isEnabled());
        Find<QPushButton>(&dialog, "btOk")->click();

        // Save accepts and closes the dialog; the login field shows the trimmed value too.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(Find<QLineEdit>(&dialog, "edUname")->text(), "other@velura.example");
        // What the store now holds, read back into a fresh object.
        TSettings stored;
        QVERIFY(stored.LoadSettings());
        // Checks both the live settings and a copy loaded from the store, so a value kept only in
        // memory fails.
        for (const TSettings* s : {&Settings(), &stored}) {
            QCOMPARE(s->sName, "other@velura.example");
            QCOMPARE(s->bSavePassword, false);
            QCOMPARE(s->bAutoStart, true);
            QCOMPARE(s->bMinimize2Tray, false);
            QCOMPARE(s->bCheckNewVersion, false);
            QCOMPARE(s->iPro, 1u);
            QCOMPARE(s->iPause, 17);
            QCOMPARE(s->bAckBeforeSending, false);
            QCOMPARE(s->bAutoOpenReport, true);
            QCOMPARE(s->bDeliveryNotice, false);
            QCOMPARE(s->bNotificationBalance, true);
            QCOMPARE(s->iNotificationBalance, 25);
            QCOMPARE(s->bNumberHints, false);
            QCOMPARE(s->sNumberCountry, "PL");
            // The setting the dialog does not show goes back unchanged.
            QCOMPARE(s->bSavePhones, TSettings().bSavePhones);
        }
        // Checked on the live settings only: with "Save password" cleared the stored copy holds no
        // password, as passwordInFileToldOnce shows.
        QCOMPARE(Settings().sPassword, "pass word");
    }

    // Every way out but "Save" stores nothing; only the title bar rejects.
    void leavingWithoutSave_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        // A blank login or an empty password keeps Save from closing; the way out chosen
        // afterwards gives the result in the last column.
        QTest::newRow("empty login, then cancel") << ""
                                                  << "x"
                                                  << "cancel" << int(QDialog::Accepted);
        QTest::newRow("blank login, then Esc") << "   "
                                               << "x"
                                               << "esc" << int(QDialog::Accepted);
        QTest::newRow("empty password, then title bar") << "new@velura.example"
                                                        << ""
                                                        << "close" << int(QDialog::Rejected);
        QTest::newRow("cancel") << "new@velura.example"
                                << "x"
                                << "cancel" << int(QDialog::Accepted);
    }
    void leavingWithoutSave() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, how);
        QFETCH(int, result);
        TwndSettings dialog;
        dialog.show();
        Find<QLineEdit>(&dialog, "edUname")->setText(login);
        Find<QLineEdit>(&dialog, "edPwd")->setText(password);
        Find<QCheckBox>(&dialog, "chbTray")->setChecked(false);
        Find<QLineEdit>(&dialog, "edTime")->setText("9");
        // Save is clicked first only in rows with a missing login or password, to show it does not
        // close the dialog.
        if (login.trimmed().isEmpty() || password.isEmpty()) {
            Find<QPushButton>(&dialog, "btOk")->click();
            QVERIFY(dialog.isVisible());
        }
        // Cancel and Esc both give Accepted; only closing the window gives Rejected.
        if (how == "cancel")
            Find<QPushButton>(&dialog, "btCancel")->click();
        else if (how == "esc")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
        // The values from ResetSettings stand: the demo login, tray on and a pause of 3 from the
        // defaults.
        QCOMPARE(Settings().sName, kDemo);
        QCOMPARE(Settings().bMinimize2Tray, true);
        QCOMPARE(Settings().iPause, 3);
    }

    void wrongNumberKeepsDialogOpen_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // Every edTime row expects this one message, whatever the wrong value.
        const QString period = "\"Status checking (min)\" must be a whole number from 1 to 120.";
        QTest::newRow("emptied") << "edTime"
                                 << "" << period;
        QTest::newRow("zero") << "edTime"
                              << "0" << period;
        QTest::newRow("above 120") << "edTime"
                                   << "121" << period;
        QTest::newRow("letters") << "edTime"
                                 << "5x" << period;
        // The store keeps up to 99999: a larger threshold would come back as 5.
        QTest::newRow("threshold zero")
            << "edNotification"
            << "0"
            << "\"Notify if credits less than\" must be a whole number from 1 to 99999.";
    }
    void wrongNumberKeepsDialogOpen() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TwndSettings dialog;
        dialog.show();
        // A valid change to another field first, to show Save stores nothing when a later field is
        // wrong.
        Find<QLineEdit>(&dialog, "edUname")->setText("changed@velura.example");
        Find<QLineEdit>(&dialog, qPrintable(field))->setText(value);
        // The watcher closes the message box and keeps its text, so the click returns and exactly
        // one message can be compared.
        TModalWatcher watcher;
        Find<QPushButton>(&dialog, "btOk")->click();
        QCOMPARE(watcher.texts, QStringList{message});
        QVERIFY(dialog.isVisible());
        // Nothing is stored, not even the fields before the wrong one.
        QCOMPARE(Settings().sName, kDemo);
        TSettings stored;
        stored.LoadSettings();
        // The stored copy may hold an earlier login, so only the new one is ruled out.
        QVERIFY(stored.sName != "changed@velura.example");
    }

    void moreOptionsFoldsOut() {
        TwndSettings dialog;
        dialog.show();
        auto* link = Find<QLabel>(&dialog, "lbAdditional");
        auto* group = Find<QGroupBox>(&dialog, "grAdditional");
        QVERIFY(!group->isVisible());
        QCOMPARE(link->text(), "[+] Additional");
        // The folded size is kept to check that the dialog grows in height only.
        const int folded = dialog.height();
        const int width = dialog.width();
        // Each click on the label toggles the group and the [+]/[-] mark.
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(group->isVisible());
        QCOMPARE(link->text(), "[-] Additional");
        QVERIFY(dialog.height() > folded);
        QCOMPARE(dialog.width(), width);
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(!group->isVisible());
        QCOMPARE(link->text(), "[+] Additional");
    }

    // The error the window shows as the dialog opens: one that points at the
    // address opens More Options with the address field in focus.
    void errorOpensAddress_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("opens");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("no connection") << 599 << true;
        QTest::newRow("no proper answer") << -401 << true;
        QTest::newRow("not the service") << -2 << true;
        QTest::newRow("wrong password") << 3 << false;
        QTest::newRow("service's own failure") << 500 << false;
    }
    void errorOpensAddress() {
        QFETCH(int, error);
        QFETCH(bool, opens);
        // The dialog is built and shown with the run's domain override cleared and a stored domain
        // in place; the override goes back to the sandbox right after.
        SetServiceDomainForRun({});
        Settings().sServiceDomain = "sms.example.com";
        // The second argument is the error shown as the dialog opens: 599, -401 and -2 open More
        // Options, while 0, 3 and 500 leave it folded.
        TwndSettings dialog(nullptr, error);
        dialog.show();
        SetServiceDomainForRun(m_server.Domain());
        QCOMPARE(Find<QGroupBox>(&dialog, "grAdditional")->isVisible(), opens);
        // With More Options open, the focus sits in the address field; otherwise it is elsewhere.
        QCOMPARE(dialog.focusWidget() == Find<QLineEdit>(&dialog, "edServiceDomain"), opens);
    }

    // Asking for the price, the report after sending, the delivery notice and
    // the low-balance notice are offered under More Options; the first two
    // serve the Lite interface only.
    void sendingOptionsShown() {
        // With interface 0 the asking and report boxes are shown but disabled until the second
        // interface button is chosen.
        Settings().iPro = 0;
        TwndSettings dialog;
        dialog.show();
        // More Options must be open for the widgets below to count as visible.
        QTest::mouseClick(Find<QLabel>(&dialog, "lbAdditional"), Qt::LeftButton);
        auto* ask = Find<QCheckBox>(&dialog, "chbAcknowledgement");
        auto* report = Find<QCheckBox>(&dialog, "chbAutoOpenReport");
        for (const char* name :
             {"chbAcknowledgement", "chbAutoOpenReport", "chbNotification", "edNotification",
              "lbNotifCurr", "imgIAcknowledgement", "imgIAutoOpenReport", "imgINotification",
              "chbDeliveryNotice", "imgIDeliveryNotice"})
            QVERIFY2(Find<QWidget>(&dialog, name)->isVisible(), name);
        // Both windows tell when delivery is done, by default.
        auto* delivered = Find<QCheckBox>(&dialog, "chbDeliveryNotice");
        QVERIFY(delivered->isChecked() && delivered->isEnabled());
        // The phone-saving option is not offered here at all.
        QVERIFY(!Find<QWidget>(&dialog, "chbSavePhones")->isVisible());
        QVERIFY(ask->isChecked()); // a new installation asks
        // A fresh threshold of 5, next to the current currency sign.
        QCOMPARE(Find<QLineEdit>(&dialog, "edNotification")->text(), "5");
        QCOMPARE(Find<QLabel>(&dialog, "lbNotifCurr")->text(), "$");
        QVERIFY(!ask->isEnabled() && !report->isEnabled());
        Find<QGroupBox>(&dialog, "rdgInterface")->findChildren<QRadioButton*>().at(1)->click();
        QVERIFY(ask->isEnabled() && report->isEnabled());
    }

    void languageListFromFolder() {
        QTemporaryDir folder;
        // Empty files are enough: the list is built from the file names in the folder.
        for (const char* name : {"English.vlng", "Deutsch.vlng"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        SetLanguageFolder(folder.path());
        // Stored in lower case; the dialog still selects "English", so the match ignores case.
        Settings().sAppLng = "english";
        TwndSettings dialog;
        dialog.show();
        auto* languages = Find<QComboBox>(&dialog, "cmbLanguage");
        QStringList items;
        for (int i = 0; i < languages->count(); ++i)
            items << languages->itemText(i);
        // Sorted here, since only the contents of the list are checked, not its order.
        items.sort();
        QCOMPARE(items, (QStringList{"Deutsch", "English"}));
        QCOMPARE(languages->currentText(), "English");

        // Choosing takes effect only with "Save".
        languages->setFocus();
        // With two items, Down from the first or Up from the second moves to the other one,
        // whichever order the box uses.
        QTest::keyClick(languages, languages->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(languages->currentText(), "Deutsch");
        // Choosing alone changes nothing stored.
        QCOMPARE(Settings().sAppLng, "english");
        Find<QPushButton>(&dialog, "btOk")->click();
        // The folder is reset before the check, after Save has already taken effect.
        SetLanguageFolder({});
        QCOMPARE(Settings().sAppLng, "Deutsch");
    }

    void currencyWithoutLoginChangesNothing() {
        // No login and no password, so there is no account to send a currency change to.
        Settings().sName.clear();
        Settings().sPassword.clear();
        TwndSettings dialog;
        dialog.show();
        auto* currencies = Find<QComboBox>(&dialog, "cmbCurrency");
        auto* mirror = Find<QLabel>(&dialog, "lbNotifCurr");
        QCOMPARE(currencies->currentText(), "USD $");
        QCOMPARE(mirror->text(), "$");
        TModalWatcher watcher;
        // Index 4 is the euro entry, as currencyReachesService shows; without an account the box
        // goes back to USD with no message and the sign stays "$".
        currencies->setCurrentIndex(4);
        QCOMPARE(CurrencySign, "$");
        QCOMPARE(mirror->text(), "$");
        QCOMPARE(currencies->currentText(), "USD $");
        QVERIFY(watcher.texts.isEmpty());
        // The service itself still holds USD for the demo account.
        QCOMPARE(QueryAccount(this, kDemo, kDemoPassword).currency, "USD");
    }

    void currencyReachesService() {
        TwndSettings dialog;
        dialog.show();
        auto* currencies = Find<QComboBox>(&dialog, "cmbCurrency");
        // Choosing a currency sends it at once; the sign changes immediately and the box stays
        // disabled until the answer, which QTRY_VERIFY waits for.
        currencies->setCurrentIndex(4);
        QCOMPARE(CurrencySign, QStringLiteral("\u20AC"));
        QTRY_VERIFY(currencies->isEnabled());
        QCOMPARE(QueryAccount(this, kDemo, kDemoPassword).currency, "EUR");

        // A refusal puts the sign and the list back.
        TFault fault;
        fault.kind = TFaultKind::Error;
        fault.code = 215;
        // Error code 215 on the currency request; that code appears in the message.
        m_server.InjectFault("setNewCurrency", fault);
        TModalWatcher watcher;
        currencies->setCurrentIndex(1);
        QTRY_COMPARE(watcher.texts.size(), 1);
        QVERIFY2(watcher.texts[0].startsWith("Failed to set currency. (215:"),
                 qPrintable(watcher.texts[0]));
        // After the refusal the sign, the box and the threshold's currency label all show the euro
        // again, the currency held before the attempt.
        QCOMPARE(CurrencySign, QStringLiteral("\u20AC"));
        QCOMPARE(currencies->currentText(), QStringLiteral("EUR \u20AC"));
        QCOMPARE(Find<QLabel>(&dialog, "lbNotifCurr")->text(), QStringLiteral("\u20AC"));

        // Back to index 0 and USD, which later tests expect from the demo account.
        currencies->setCurrentIndex(0);
        QTRY_VERIFY(currencies->isEnabled());
        QCOMPARE(QueryAccount(this, kDemo, kDemoPassword).currency, "USD");
    }

    // A refused change shows the service's own code and message; "false"
    // without an error is a refusal without a reason. Neither is a wrong
    // password.
    void refusalShowsServiceWords_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        // An error with code 0 must still count as an error, with the service's message shown.
        const QByteArray codeZero = R"({"error":"Account locked","code":0})";
        // "successful":false without an error field gives the -463 message with no reason.
        const QByteArray refused = R"({"result":{"successful":false}})";
        const QString noReason = "(-463:The service refused the request and gave no reason.)";
        QTest::newRow("currency, error with code 0")
            << "currency" << codeZero << "Failed to set currency. (0:Account locked)";
        QTest::newRow("currency, successful false")
            << "currency" << refused << "Failed to set currency. " + noReason;
        QTest::newRow("zone, error with code 0")
            << "zone" << codeZero << "Failed to set time zone. (0:Account locked)";
        QTest::newRow("zone, successful false")
            << "zone" << refused << "Failed to set time zone. " + noReason;
    }
    void refusalShowsServiceWords() {
        QFETCH(QString, change);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        TFakeServer fake;
        // Every request gets this row's body, except the key request to xml.php, which gets a key
        // answer in XML so the dialog can go on to the change itself.
        fake.answerFor = [&](const TFakeServer::TRequest& request) {
            TFakeServer::TAnswer reply;
            reply.body = answer;
            if (request.path.endsWith("/xml.php")) {
                reply.body = "<RESPONSE><STATUS>0</STATUS><PUBLICKEY>p</PUBLICKEY>"
                             "<PRIVATEKEY>k</PRIVATEKEY></RESPONSE>";
                reply.contentType = "text/xml";
            }
            return reply;
        };
        SetServiceDomainForRun(fake.Domain());
        // The guard sets the sandbox domain back even when a check returns early.
        const auto back = qScopeGuard([&] { SetServiceDomainForRun(m_server.Domain()); });
        // Keys of another service must not be taken from the cache.
        Settings().sPassword = "fake-service";
        Settings().sName = "fake@velura.example";
        TwndSettings dialog;
        dialog.show();
        TModalWatcher watcher;
        // A currency change is sent as soon as it is chosen; a zone change only on Save.
        if (change == "currency") {
            Find<QComboBox>(&dialog, "cmbCurrency")->setCurrentIndex(4);
        } else {
            Find<QComboBox>(&dialog, "cmbTimeZone")->setCurrentIndex(0);
            Find<QPushButton>(&dialog, "btOk")->click();
        }
        QTRY_COMPARE(watcher.texts, QStringList{message});
        // Neither refusal changes the sign or the user zone held before.
        QCOMPARE(CurrencySign, "$");
        QCOMPARE(TimeZones.UserZone, "Europe/Kyiv");
    }

    // Sign-up from the dialog speaks the language chosen in it, by the
    // language's name, not by the words the list shows it in.
    void signUpInChosenLanguage() {
        QTemporaryDir folder;
        for (const char* name : {"English.vlng", "Russian.vlng"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        SetLanguageFolder(folder.path());
        // Guards put the language folder and the service domain back when the test ends, also on
        // an early return.
        const auto languageBack = qScopeGuard([] { SetLanguageFolder({}); });
        TFakeServer fake;
        SetServiceDomainForRun(fake.Domain());
        const auto back = qScopeGuard([&] { SetServiceDomainForRun(m_server.Domain()); });
        // With no login the dialog offers the sign-up link clicked below.
        Settings().sName.clear();
        Settings().sPassword.clear();
        TwndSettings dialog;
        dialog.show();
        auto* languages = Find<QComboBox>(&dialog, "cmbLanguage");
        // Items carry the file name as data and show the language in its own words.
        languages->setCurrentIndex(languages->findData("Russian"));
        QCOMPARE(languages->currentText(), QStringLiteral("Русский"));
        // Drives the sign-up window: once a registration request has reached the fake server it
        // rejects the window to end the flow; while the email field is filled it waits; otherwise
        // it fills the form and submits.
        TModalWatcher watcher([&](QWidget* modal) {
            auto* signUp = qobject_cast<TfrmRegistration*>(modal);
            if (!signUp)
                return;
            if (std::any_of(fake.requests.begin(), fake.requests.end(), [](const auto& request) {
                    return request.path.endsWith("/registration");
                })) {
                signUp->reject();
                return;
            }
            if (!Find<QLineEdit>(signUp, "edtEmail")->text().isEmpty())
                return;
            Find<QLineEdit>(signUp, "edtFullName")->setText("Ivan Petrov");
            Find<QLineEdit>(signUp, "edtEmail")->setText("ivan@velura.test");
            Find<QLineEdit>(signUp, "edtPhone")->setText("380 50 111 22 66");
            Find<QLineEdit>(signUp, "edtPassword")->setText("ivan1234");
            Find<QPushButton>(signUp, "btnRegistration")->click();
        });
        // Opens sign-up; the click returns after the watcher has rejected the window.
        QTest::mouseClick(Find<QLabel>(&dialog, "lbLink"), Qt::LeftButton);
        QStringList sent;
        // Only requests with a "lang" form field count; exactly one, the registration, must carry
        // "ru".
        for (const TFakeServer::TRequest& request : fake.requests) {
            for (const auto& [name, value] : request.Form())
                if (name == "lang")
                    sent << QString::fromUtf8(request.path) + u' ' + value;
        }
        QCOMPARE(sent, QStringList{"/members/api/registration ru"});
    }

    void timeZoneSentOnSave_data() {
        QTest::addColumn<QString>("userZone");
        QTest::newRow("another zone selected before") << "Europe/Kyiv";
        // Asia/Tokyo is not in the table: indexOf gives -1 and the box must show no current zone.
        QTest::newRow("account's zone not listed") << "Asia/Tokyo";
    }
    void timeZoneSentOnSave() {
        QFETCH(QString, userZone);
        // The service starts at Kyiv so choosing New York is a real change.
        QVERIFY(SetServiceZone(kDemo, kDemoPassword, "Europe/Kyiv"));
        TimeZones.UserZone = userZone;
        TwndSettings dialog;
        dialog.show();
        auto* zones = Find<QComboBox>(&dialog, "cmbTimeZone");
        QCOMPARE(zones->currentIndex(), int(TimeZones.ID.indexOf(userZone)));
        // Index 0 is America/New_York in the table set in initTestCase.
        zones->setCurrentIndex(0);
        Find<QPushButton>(&dialog, "btOk")->click();
        // The dialog closes once the service has taken the zone.
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(TimeZones.UserZone, "America/New_York");
        // Both the program's zone and the service's record now show New York.
        QCOMPARE(QueryAccount(this, kDemo, kDemoPassword).zone, "America/New_York");
    }

    // Keys fetched for a login typed in the dialog serve that login only: the
    // stored account gets its own keys back when the dialog ends.
    void typedLoginUsesItsOwnKeys() {
        const QString other = "second@velura.example";
        // A second sandbox account, used only through the dialog and the final query.
        REGISTER_SANDBOX_ACCOUNT(m_server, "Second User", other, "380501112299", "second12");
        QCOMPARE(QueryAccount(this, kDemo, kDemoPassword).currency, "USD"); // keys: demo

        TwndSettings dialog;
        dialog.show();
        Find<QLineEdit>(&dialog, "edUname")->setText(other);
        Find<QLineEdit>(&dialog, "edPwd")->setText("second12");
        auto* currencies = Find<QComboBox>(&dialog, "cmbCurrency");
        // Index 2 is sent for the typed account, which ends up holding UAH, as the last check
        // shows.
        currencies->setCurrentIndex(2);
        QTRY_VERIFY(currencies->isEnabled());
        Find<QPushButton>(&dialog, "btCancel")->click();

        // The program's next call with the cached keys reaches the demo account.
        const TResult<TAmount> balance =
            AwaitCall(TServiceSession(kDemo, kDemoPassword), CheckBalanceAction({}));
        QCOMPARE(balance.value.currency, "USD");
        QCOMPARE(QueryAccount(this, other, "second12").currency, "UAH");
    }

    // A first run without a service address says so, shows the field for it,
    // opens no sign-up, and offers the built-in sandbox. "host.txt" does not
    // count: the key request never goes there.
    void serviceAddressNotSet() {
        // Fresh default settings and no run domain: only HostOverride names an address, and it
        // must not count.
        Settings() = TSettings();
        SetServiceDomainForRun({});
        HostOverride = QStringLiteral("sms.example.com");
        bool started = false;
        // Stands in for the built-in sandbox: records the call, points the run at the test server,
        // stores the demo account and reports success.
        SetBuiltInSandboxStarter([&] {
            started = true;
            SetServiceDomainForRun(m_server.Domain());
            ResetSettings();
            return true;
        });
        {
            TwndSettings dialog;
            dialog.show();
            auto* notice = Find<QWidget>(&dialog, "pnlServiceNotSet");
            auto* field = Find<QLineEdit>(&dialog, "edServiceDomain");
            QVERIFY(notice->isVisible());
            QVERIFY(Find<QLabel>(&dialog, "lbServiceNotSet")
                        ->text()
                        .startsWith("The service address is not set."));
            QVERIFY(field->isVisible() && field->isEnabled());
            QCOMPARE(field->text(), "");
            // The sign-up timer stays off: no sign-up opens without an address.
            QVERIFY(!dialog.findChild<QTimer*>("ttReg")->isActive());
            auto* save = Find<QPushButton>(&dialog, "btOk");
            // Pending layout requests are handled first, so the position read is the one after the
            // last change.
            const auto where = [&] {
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                return save->mapTo(&dialog, QPoint());
            };
            const QPoint start = where();
            // Ctrl+A selects all, so the next typing replaces the field.
            QTest::keyClicks(field, "x");
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, "sms.example.com");
            // A typed address hides the notice.
            QVERIFY(!notice->isVisible());
            // The notice's room stays: Save does not move from under the pointer.
            QCOMPARE(where(), start);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            // The address an emptied field is saved as, per serviceAddressSaved, brings the notice
            // back.
            QTest::keyClicks(field, "velura-sms.example");
            QVERIFY(notice->isVisible());

            // Clicking the offer starts the sandbox, fills the account, puts the sandbox address
            // in the field and locks it; the offer is not made again.
            QTest::mouseClick(Find<QLabel>(&dialog, "lbUseSandbox"), Qt::LeftButton);
            QVERIFY(started);
            QVERIFY(!notice->isVisible());
            QCOMPARE(Find<QLineEdit>(&dialog, "edUname")->text(), kDemo);
            QCOMPARE(field->text(), m_server.Domain());
            QVERIFY(!field->isEnabled());
            QVERIFY(!BuiltInSandboxOffered());
        }
        // Cleanup after the block, once the dialog is destroyed.
        SetBuiltInSandboxStarter({});
        SetServiceDomainForRun(m_server.Domain());
        HostOverride.clear();
    }

    // A typed address is stored as a domain; one that is none keeps the
    // dialog open with a message.
    void serviceAddressSaved_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("domain") << "sms.example.com"
                                << "sms.example.com";
        // A pasted URL keeps its host and port, without scheme or path.
        QTest::newRow("pasted address") << "https://sms.example.com:8443/"
                                        << "sms.example.com:8443";
        // An emptied field stores velura-sms.example.
        QTest::newRow("emptied") << ""
                                 << "velura-sms.example";
        QTest::newRow("not an address") << "sms example"
                                        << "";
    }
    void serviceAddressSaved() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // The override is cleared while Save runs, so the dialog works with the stored address; it
        // returns to the sandbox right after.
        SetServiceDomainForRun({});
        Settings().sServiceDomain = "old.example.com";
        TwndSettings dialog;
        dialog.show();
        Find<QLineEdit>(&dialog, "edServiceDomain")->setText(typed);
        TModalWatcher watcher;
        Find<QPushButton>(&dialog, "btOk")->click();
        SetServiceDomainForRun(m_server.Domain());
        // An empty expectation marks the row whose address is refused.
        if (stored.isEmpty()) {
            QCOMPARE(watcher.texts.size(), 1);
            QVERIFY(watcher.texts[0].contains("is not a service address"));
            QVERIFY(dialog.isVisible());
            // The earlier address stays after a refusal.
            QCOMPARE(Settings().sServiceDomain, "old.example.com");
        } else {
            QVERIFY(watcher.texts.isEmpty());
            QCOMPARE(Settings().sServiceDomain, stored);
            // Read back from the store, so the address is stored as well as held in memory.
            TSettings saved;
            saved.LoadSettings();
            QCOMPARE(saved.sServiceDomain, stored);
        }
    }

    // With no keyring answering, the password goes into the settings file: the
    // dialog says so, once, and clearing "Save password" keeps it nowhere.
    void passwordInFileToldOnce_data() {
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<bool>("savePassword");
        QTest::addColumn<bool>("told");
        QTest::newRow("no keyring") << false << true << true;
        QTest::newRow("no keyring, password not kept") << false << false << false;
        QTest::newRow("a keyring answers") << true << true << false;
    }
    void passwordInFileToldOnce() {
        QFETCH(bool, keyring);
        QFETCH(bool, savePassword);
        QFETCH(bool, told);
        // The fake keyring answers or not per row; from this the dialog decides whether the
        // password must go into the file.
        SetSecretStore(std::make_unique<TFakeKeyring>(keyring));
        Settings().bSavePassword = savePassword;
        {
            TwndSettings dialog;
            dialog.show();
            auto* notice = Find<QLabel>(&dialog, "lbPasswordInFile");
            auto* save = Find<QCheckBox>(&dialog, "chbSavePassword");
            QCOMPARE(notice->isVisible(), told);
            // The notice names the box by its own caption.
            QVERIFY(notice->text().contains(save->text()));
            save->setChecked(!save->isChecked());
            // "No keyring" shows the notice and hides it once the box is cleared; "password not
            // kept" hides it and shows it once the box is ticked; with a keyring it stays hidden
            // throughout.
            QCOMPARE(notice->isVisible(), !keyring && !savePassword);
            // Back to the row's choice before Save.
            save->setChecked(savePassword);
            Find<QPushButton>(&dialog, "btOk")->click();
            QVERIFY(!dialog.isVisible());
        }
        TSettings stored;
        stored.LoadSettings();
        // Fills sPassword from the keyring where it is kept there, so the comparison covers both
        // places.
        stored.ReadKeyringPasswordNow();
        // The "told" mark is stored only when the notice was shown.
        QCOMPARE(stored.bPasswordFileTold, told);
        QCOMPARE(stored.sPassword, savePassword ? kDemoPassword : QString());
        // Told once: not again, whatever the box says now.
        Settings().bSavePassword = true;
        TwndSettings again;
        again.show();
        // Shown again only when no keyring answers and the earlier dialog had not told.
        QCOMPARE(Find<QLabel>(&again, "lbPasswordInFile")->isVisible(), !keyring && !told);
        // A keyring that does not answer is left for the tests that follow.
        SetSecretStore(std::make_unique<TFakeKeyring>(false));
    }

    // The dialog opens while the keyring is still reading; the password field
    // and OK wait for the password.
    void slowKeyringFillsPasswordOnceRead() {
        auto keyring = std::make_unique<TFakeKeyring>(true);
        TFakeKeyring* slow = keyring.get();
        // This keyring answers, but only once the gate below lets it.
        SetSecretStore(std::move(keyring));
        const QString password = Settings().sPassword;
        QVERIFY(!password.isEmpty());
        // Saved with the user's confirmation so the password lands in the keyring, then loaded
        // again so it has to be read from there.
        QVERIFY(Settings().SaveSettings(TSettings::TSaveKind::UserConfirmed));
        Settings().LoadSettings();
        QVERIFY(Settings().PasswordInKeyring());
        // The keyring read waits on this semaphore until the release below.
        QSemaphore gate;
        slow->SetGate(&gate);
        {
            TwndSettings dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            auto* field = Find<QLineEdit>(&dialog, "edPwd");
            auto* ok = Find<QPushButton>(&dialog, "btOk");
            // While the read waits, the field is empty and both it and OK are disabled.
            QVERIFY(!field->isEnabled());
            QVERIFY(!ok->isEnabled());
            QCOMPARE(field->text(), QString());
            gate.release();
            // After release the field fills with the password and both come back.
            QTRY_VERIFY(field->isEnabled());
            QCOMPARE(field->text(), password);
            QVERIFY(ok->isEnabled());
        }
        // The gate is removed before the semaphore goes out of scope, and a non-answering keyring
        // is left for later tests.
        slow->SetGate(nullptr);
        SetSecretStore(std::make_unique<TFakeKeyring>(false));
    }

    void signUpOpensForNewUser_data() {
        QTest::addColumn<bool>("newUser");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("opens");
        // Sign-up opens only for a new user without a login.
        QTest::newRow("new user, no login") << true << "" << true;
        QTest::newRow("new user with a login") << true << "someone@velura.example" << false;
        QTest::newRow("known user") << false << "" << false;
    }
    void signUpOpensForNewUser() {
        QFETCH(bool, newUser);
        QFETCH(QString, login);
        QFETCH(bool, opens);
        Settings().bNewUser = newUser;
        Settings().sName = login;
        // No password, as on a new installation.
        Settings().sPassword.clear();
        TwndSettings dialog;
        dialog.show();
        // An active ttReg timer is how the dialog schedules sign-up.
        QCOMPARE(dialog.findChild<QTimer*>("ttReg")->isActive(), opens);
        if (!opens)
            return;
        // The sign-up dialog, driven through registration and confirmation.
        const QString email = "fresh@velura.test";
        // Drives the whole sign-up: confirms the completion window, fills the data step once, then
        // types the confirmation code the sandbox issued for the email.
        TModalWatcher watcher([&](QWidget* modal) {
            if (auto* done = qobject_cast<TfrmRegComplet*>(modal)) {
                done->accept();
                return;
            }
            auto* signUp = qobject_cast<TfrmRegistration*>(modal);
            if (!signUp)
                return;
            auto* button = Find<QPushButton>(signUp, "btnRegistration");
            auto* code = Find<QLineEdit>(signUp, "edtCode");
            if (Find<QGroupBox>(signUp, "grbData")->isVisible() &&
                Find<QLineEdit>(signUp, "edtEmail")->text().isEmpty()) {
                Find<QLineEdit>(signUp, "edtFullName")->setText("Fresh User");
                Find<QLineEdit>(signUp, "edtEmail")->setText(email);
                Find<QLineEdit>(signUp, "edtPhone")->setText("380 50 111 22 55");
                Find<QLineEdit>(signUp, "edtPassword")->setText("fresh123");
                button->click();
            } else if (Find<QGroupBox>(signUp, "grbActivate")->isVisible() && code->isEnabled() &&
                       code->text().isEmpty()) {
                // The code is read from the sandbox for this email.
                code->setText(m_server.LastConfirmationCode(email));
                Find<QPushButton>(signUp, "btnActivate")->click();
            }
        });
        // Up to 20 seconds for registration and activation; the settings dialog closes after both.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The new account replaces the login and password, and the user no longer counts as new.
        QCOMPARE(Settings().sName, email);
        QCOMPARE(Settings().sPassword, "fresh123");
        QCOMPARE(Settings().bNewUser, false);
    }
};

QTEST_MAIN(TstSettingsDialog)
#include "tst_settingsdialog.moc"
