// The Pro main window against the sandbox service, offscreen.
#include "account/members.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/views/addressbookview.h"
#include "addressbooks/views/phonelistview.h"
#include "awaitcall.h"
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/veluralng.h"
#include "fakekeyring.h"
#include "keyboard.h"
#include "messaging/views/checkprice.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/sendsms.h"
#include "sandboxaccount.h"
#include "sandboxfixture.h"
#include "service/actions/api3_settimezone.h"
#include "service/records.h"
#include "shell/about.h"
#include "shell/mainpro.h"
#include "shell/mainwindowfactory.h"
#include "shell/settingsdialog.h"
#include "testhome.h"
#include "widgets/application.h"
#include "widgets/checkgrid.h"
#include "widgets/embeddedview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Closes the settings dialog from its title bar whenever it opens, and
// remembers whether the main window was visible at that moment.
class TSettingsCloser : public QObject {
public:
    TSettingsCloser() {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* dialog = qobject_cast<TwndSettings*>(QApplication::activeModalWidget())) {
                ++opened;
                const auto windows = QApplication::topLevelWidgets();
                mainVisible = std::any_of(windows.begin(), windows.end(), [](QWidget* w) {
                    return qobject_cast<TfrmMainPro*>(w) && w->isVisible();
                });
                dialog->reject();
            }
        });
        m_timer.start(20);
    }
    int opened = 0;
    bool mainVisible = false;

private:
    QTimer m_timer;
};

// Answers the settings dialog whenever it opens: the Lite interface, with
// the account typed in when one is given, and Save.
class TLiteChooser : public QObject {
public:
    explicit TLiteChooser(const QString& login = {}, const QString& password = {}) {
        connect(&m_timer, &QTimer::timeout, this, [login, password] {
            auto* dialog = qobject_cast<TwndSettings*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            if (!login.isEmpty()) {
                dialog->findChild<QLineEdit*>("edUname")->setText(login);
                dialog->findChild<QLineEdit*>("edPwd")->setText(password);
            }
            dialog->findChild<QGroupBox*>("rdgInterface")
                ->findChildren<QRadioButton*>()
                .last()
                ->setChecked(true);
            dialog->findChild<QPushButton*>("btOk")->click();
        });
        m_timer.start(20);
    }
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
};

// Remembers whether a Pro window was ever shown while it lives.
class TProShowSpy : public QObject {
public:
    TProShowSpy() { qApp->installEventFilter(this); }
    bool shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<TfrmMainPro*>(watched))
            shown = true;
        return false;
    }
};

// Record of the first row of a check grid whose text starts so, or -1.
int Record(TCheckGrid* grid, const QString& start) {
    TCheckGridModel* model = grid->gridModel();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString().startsWith(start))
            return model->recordAt(row);
    return -1;
}

void Check(TCheckGrid* grid, const QString& start) {
    TCheckGridModel* model = grid->gridModel();
    QVERIFY2(Record(grid, start) >= 0, qPrintable(start));
    model->setData(model->index(model->rowOf(Record(grid, start)), 0), Qt::Checked,
                   Qt::CheckStateRole);
}

// The checked books of the send view, in its order.
QStringList CheckedBooks(TfrmSendSMS* view) {
    TCheckGridModel* model = view->findChild<TCheckGrid*>("vstAddressBooks")->gridModel();
    QStringList books;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->isChecked(model->recordAt(row)))
            books << model->index(row, 0).data().toString();
    return books;
}

// The window's own label: the views embedded in it may use the same names.
QLabel* Label(QWidget* window, const char* name) {
    for (QLabel* label : window->findChildren<QLabel*>(QString::fromLatin1(name))) {
        bool inView = false;
        for (QWidget* w = label->parentWidget(); w && w != window; w = w->parentWidget())
            inView = inView || qobject_cast<TEmbeddedView*>(w) != nullptr;
        if (!inView)
            return label;
    }
    qFatal("no label %s", name);
}

} // namespace

class TstMainPro : public QObject {
    Q_OBJECT
    TSandboxServer m_server;

    // The local book "Local" with one number.
    static void LocalBook() {
        QVERIFY(EnsureBookFolder("demo@velura.example"));
        QVERIFY(
            WriteBookLines(BookFilePath("demo@velura.example", "Local"), {"380671230001;Ann;"}));
    }

    void SignIn(const QString& password = "demo1234") {
        Settings().sName = "demo@velura.example";
        Settings().sPassword = password;
        Settings().bConfirmed = true;
    }

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SANDBOX(m_server);
        SetServiceDomainForRun(m_server.Domain());
    }

    // Every test starts from the settings of a fresh home, whatever ran before.
    void init() {
        m_server.ClearFaults();
        HostOverride.clear();
        SetMainWindow(nullptr);
        Settings() = TSettings();
        Settings().bCheckNewVersion = false;
    }

    void firstStartOpensSettingsBeforeTheWindow() {
        Settings().sName.clear();
        Settings().sPassword.clear();
        TSettingsCloser closer;
        TfrmMainPro window;
        QCOMPARE(closer.opened, 1);
        QVERIFY(!closer.mainVisible);
        QCOMPARE(Label(&window, "lblAccount2_")->text(), QString());
    }

    void balanceInTitleAndPanel() {
        SignIn();
        TfrmMainPro window;
        window.show();
        // One money format in the title and the panel.
        QTRY_COMPARE(window.windowTitle(), "Velura SMS [100.00 $]");
        QCOMPARE(Label(&window, "lblAccount1_")->text(), "demo@velura.example");
        QCOMPARE(Label(&window, "lblAccount2_")->text(), "100.00 $");
        // The price of one message to the account's country, and what the balance buys.
        // With the decimals the service wrote, so that it agrees with "Left sms".
        QTRY_COMPARE(Label(&window, "lblAccount4_")->text(), "0.021 $");
        QTRY_COMPARE(Label(&window, "lblAccount5_")->text(), "4761");
        QVERIFY(!window.findChild<QWidget*>("pnlError")->isVisible());
        // The send view comes first.
        QTRY_VERIFY(window.findChild<QStackedWidget*>("pnlForFrames")->currentWidget());
        QCOMPARE(window.findChild<QStackedWidget*>("pnlForFrames")->currentWidget()->objectName(),
                 "frmSendSMS");
        // The service's zones, sorted, with captions, and the account's own.
        QTRY_COMPARE(TimeZones.UserZone, "Europe/Kyiv");
        QVERIFY(TimeZones.Caption.size() == TimeZones.ID.size() && !TimeZones.ID.isEmpty());
        QVERIFY(TimeZones.Offset.first().toLongLong() <= TimeZones.Offset.last().toLongLong());
    }

    void lowBalanceNotice() {
        SignIn();
        Settings().bNotificationBalance = true;
        Settings().iNotificationBalance = 1000;
        TfrmMainPro window;
        window.show();
        QTRY_VERIFY(Label(&window, "lblLowBalance")->isVisible());
        Settings().iNotificationBalance = 50;
        window.GetAccountInfo(false);
        QTRY_VERIFY(!Label(&window, "lblLowBalance")->isVisible());
        Settings().bNotificationBalance = false;
    }

    void errors_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("shown");
        QTest::newRow("cut connection") << int(TFaultKind::Cut) << 0 << true;
        QTest::newRow("nothing to report") << int(TFaultKind::Error) << 208 << false;
        QTest::newRow("service code") << int(TFaultKind::Error) << 204 << true;
        // An error whatever its code: its text is no balance for the title.
        QTest::newRow("error with code 0") << int(TFaultKind::Error) << 0 << true;
    }
    void errors() {
        QFETCH(int, fault);
        QFETCH(int, code);
        QFETCH(bool, shown);
        SignIn();
        TfrmMainPro window;
        window.show();
        QTRY_VERIFY(window.windowTitle().contains(u'['));
        TFault injected;
        injected.kind = TFaultKind(fault);
        injected.code = code;
        m_server.InjectFault("getUserBalance", injected);
        window.GetAccountInfo(false);
        auto* panel = window.findChild<QWidget*>("pnlError");
        if (shown) {
            QTRY_VERIFY(panel->isVisible());
            QVERIFY(!Label(&window, "lbRes")->text().isEmpty());
            QVERIFY(Label(&window, "lbWhy")->isVisible());
            QCOMPARE(window.windowTitle(), "Velura SMS");
        } else {
            // Give the answer time to arrive, then nothing may have changed.
            QTest::qWait(500);
            QVERIFY(!panel->isVisible());
        }
    }

    // Without a service address nothing is sent, and the panel says why. An
    // address in "host.txt" alone is none: the key request does not follow it.
    void serviceAddressNotSet_data() {
        QTest::addColumn<bool>("hostFile");
        QTest::newRow("no address") << false;
        QTest::newRow("host.txt alone") << true;
    }
    void serviceAddressNotSet() {
        QFETCH(bool, hostFile);
        SignIn();
        SetServiceDomainForRun({});
        Settings().sServiceDomain = kPlaceholderServiceDomain;
        if (hostFile)
            HostOverride = m_server.Domain();
        TfrmMainPro window;
        window.show();
        window.GetAccountInfo(true);
        SetServiceDomainForRun(m_server.Domain());
        QVERIFY(window.findChild<QWidget*>("pnlError")->isVisible());
        QCOMPARE(Label(&window, "lbRes")->text(),
                 "The service address is not set. Enter it in Settings, under More Options.");
        QVERIFY(!Label(&window, "lbWhy")->isVisible());
        QCOMPARE(window.windowTitle(), "Velura SMS");
    }

    // A saved address that leads nowhere: the panel says so in the words every
    // request uses, and the settings come back with the address in view.
    void unreachableAddressReopensAtIt() {
        SignIn();
        SetServiceDomainForRun({});
        Settings().sServiceDomain = m_server.Domain();
        TfrmMainPro window;
        window.show();
        // The first load, which clears the error panel, is over before the
        // settings change the address.
        QTRY_VERIFY(!Label(&window, "lblAccount5_")->text().isEmpty());
        QStringList seen; // per dialog: the address field in view, the panel's text
        QTimer chooser;
        connect(&chooser, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<TwndSettings*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->property("testSeen").toBool())
                return;
            dialog->setProperty("testSeen", true);
            auto* field = dialog->findChild<QLineEdit*>("edServiceDomain");
            const QLabel* panel = Label(&window, "lbRes");
            seen << QStringLiteral("%1 %2")
                        .arg(field->isVisible())
                        .arg(panel->isVisible() ? panel->text() : QString());
            // Nobody listens on port 1.
            field->setText(seen.size() == 1 ? "127.0.0.1:1" : m_server.Domain());
            dialog->findChild<QPushButton*>("btOk")->click();
        });
        chooser.start(20);
        window.OpenSettings();
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 20000);
        chooser.stop();
        SetServiceDomainForRun(m_server.Domain());
        QCOMPARE(seen, QStringList({"0 ", "1 " + GetErrorText(599, {})}));
    }

    // Switching the language rebuilds the views; texts the new language lacks
    // come back in English, not in the previous language.
    void languageSwitch() {
        QTemporaryDir folder;
        const auto write = [&](const char* name, const QByteArray& text) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        // The shipped English file, which names every text of the window.
        QVERIFY(QFile::copy(LanguageFolder() + "/English.vlng", folder.filePath("English.vlng")));
        write("Other.vlng", "[MainPro]\nlblMenu2=Templates-O\nlblMenu3=Books-O\n");
        write("Partial.vlng", "[MainPro]\nlblMenu2=Templates-P\n");
        SetLanguageFolder(folder.path());
        SignIn();
        Settings().sAppLng = "Other";
        TfrmMainPro window;
        window.show();
        auto* templates = Label(&window, "lblMenu2");
        auto* books = Label(&window, "lblMenu3");
        QTRY_COMPARE(books->text(), "Books-O");
        QCOMPARE(templates->text(), "Templates-O");
        QTRY_VERIFY(window.findChild<QWidget*>("frmSendSMS"));
        QPointer<QWidget> oldView = window.findChild<QWidget*>("frmSendSMS");

        QTimer chooser;
        connect(&chooser, &QTimer::timeout, this, [] {
            auto* dialog = qobject_cast<TwndSettings*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            auto* languages = dialog->findChild<QComboBox*>("cmbLanguage");
            const int partial = languages->findText("Partial");
            languages->setCurrentIndex(partial);
            Q_EMIT languages->activated(partial);
            dialog->findChild<QPushButton*>("btOk")->click();
        });
        chooser.start(20);
        window.OpenSettings();
        chooser.stop();

        QCOMPARE(Settings().sAppLng, "Partial");
        QCOMPARE(templates->text(), "Templates-P");
        QCOMPARE(books->text(), "Address Book");
        QVERIFY(!oldView);
        QTRY_VERIFY(window.findChild<QWidget*>("frmSendSMS"));
        SetLanguageFolder({});
        Settings().sAppLng = "English";
    }

    // "Send sms" on checked books of the address book view opens the send view
    // with those books checked, added to the numbers typed there before.
    void sendToCheckedBooks() {
        SignIn();
        // Without a local book, leaving the view asks nothing about uploading.
        QFile::remove(BookFilePath("demo@velura.example", "Local"));
        TfrmMainPro window;
        window.show();
        QTRY_VERIFY(window.findChild<TfrmSendSMS*>());
        window.findChild<TfrmSendSMS*>()
            ->findChild<TMemo*>("mmManualInput")
            ->setPlainText("380671112233");
        window.OpenAddressBookList();
        auto* books = window.findChild<TfrmAddressBook*>();
        QVERIFY(books);
        auto* grid = books->findChild<TCheckGrid*>("vstPhoneBooks");
        QTRY_VERIFY(Record(grid, "Friends") >= 0 && Record(grid, "Customers") >= 0);
        Check(grid, "Friends");
        Check(grid, "Customers");
        QTest::mouseClick(books->findChild<QWidget*>("mnuSendSms"), Qt::LeftButton);
        auto* send = window.findChild<TfrmSendSMS*>();
        QCOMPARE(window.findChild<QStackedWidget*>("pnlForFrames")->currentWidget(), send);
        QTRY_COMPARE(CheckedBooks(send).size(), 2);
        QCOMPARE(CheckedBooks(send), QStringList({"Friends [5]", "Customers [8]"}));
        QCOMPARE(send->findChild<TMemo*>("mmManualInput")->toPlainText(),
                 "380671112233\nAddress Book \"Friends [5]\"\nAddress Book \"Customers [8]\"");
    }

    // A book's "Edit phone list" in the address book view opens the phone list on
    // that book: the id and name cross from one view to the other through the
    // window.
    void bookOpensItsPhoneList() {
        SignIn();
        QFile::remove(BookFilePath("demo@velura.example", "Local"));
        TfrmMainPro window;
        window.show();
        window.OpenAddressBookList();
        auto* books = window.findChild<TfrmAddressBook*>();
        QVERIFY(books);
        auto* grid = books->findChild<TCheckGrid*>("vstPhoneBooks");
        // The books come after the keyring's read and the service's answer:
        // seconds on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(Record(grid, "Customers") >= 0, 30000);
        const QModelIndex index =
            grid->gridModel()->index(grid->gridModel()->rowOf(Record(grid, "Customers")), 1);
        grid->setCurrentIndex(index);
        books->findChild<QAction*>("mnuEditPhoneList")->trigger();
        auto* list = window.findChild<TfrmPhoneList*>();
        QVERIFY(list);
        QCOMPARE(window.findChild<QStackedWidget*>("pnlForFrames")->currentWidget(), list);
        QTRY_COMPARE_WITH_TIMEOUT(
            list->findChild<TCheckGrid*>("vstPhones")->gridModel()->rowCount(), 8, 30000);
    }

    // A whole mailing with the keyboard alone: every field reached with Tab,
    // Send with Space, the price confirmed with Enter, the report closed with
    // Enter.
    void mailingByKeyboard() {
        SignIn();
        TfrmMainPro window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TfrmSendSMS* send = nullptr;
        QTRY_VERIFY((send = window.findChild<TfrmSendSMS*>()) && send->isVisible());
        window.findChild<QWidget*>("lblSendSms")->setFocus();
        const std::pair<const char*, const char*> typed[] = {
            {"edtSmsFrom", "Velura"},
            {"mmMessage", "Hello from the keyboard"},
            {"mmManualInput", "380501112233"},
        };
        for (const auto& [field, text] : typed) {
            QVERIFY2(TabTo(field), field);
            QTest::keyClicks(QApplication::focusWidget(), text);
        }
        QCOMPARE(send->findChild<TMemo*>("mmManualInput")->toPlainText(), "380501112233");
        QVERIFY(TabTo("btnSend"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);

        TfrmCheckPrice* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = send->findChild<TfrmCheckPrice*>()) && !dialog->IsBusy(),
                                 10000);
        QTRY_VERIFY(QApplication::focusWidget() &&
                    dialog->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = send->findChild<QMessageBox*>("msgSent")), 10000);
        QVERIFY(box->text().startsWith("Your message has been sent"));
        QTRY_VERIFY(QApplication::focusWidget() && box->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!box->isVisible());
    }

    // Send pressed in a send view opened before a slow keyring has answered:
    // the price check waits, busy, for the password, and the mailing goes out
    // with it; the account's first load leaves what was typed.
    void sendBeforeKeyringAnswers() {
        SignIn();
        TSlowKeyring keyring;
        TfrmMainPro window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(Label(&window, "lblSendSms"), Qt::LeftButton);
        auto* send = window.findChild<TfrmSendSMS*>();
        QVERIFY(send && send->isVisible());
        QVERIFY(send->isEnabled());
        const QString message = "Sent while the keyring reads";
        send->findChild<QComboBox*>("edtSmsFrom")->setEditText("Velura");
        send->findChild<TMemo*>("mmMessage")->setPlainText(message);
        send->findChild<TMemo*>("mmManualInput")->setPlainText("380501112233");
        QTest::mouseClick(send->findChild<QPushButton*>("btnSend"), Qt::LeftButton);
        TfrmCheckPrice* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = send->findChild<TfrmCheckPrice*>()), 10000);
        QTest::qWait(100);
        QVERIFY(dialog->IsBusy());
        keyring.gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->IsBusy(), 10000);
        QVERIFY(dialog->findChild<QWidget*>("pnlError")->isHidden());
        QCOMPARE(send->findChild<TMemo*>("mmMessage")->toPlainText(), message);
        dialog->findChild<QPushButton*>("btnSend")->click();
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = send->findChild<QMessageBox*>("msgSent")), 10000);
        QVERIFY(box->text().startsWith("Your message has been sent"));
        box->accept();
    }

    // Confirming the settings dialog keeps what is being composed in the send
    // view: sender, message, typed numbers and, for the same account, the
    // checked books (listed again; a wrong password lists no online book).
    void compositionSurvivesSettings_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("books");
        QTest::newRow("Cancel") << "cancel" << QStringList{"Local [1]", "Friends [5]"};
        QTest::newRow("language") << "language" << QStringList{"Local [1]", "Friends [5]"};
        QTest::newRow("password") << "password" << QStringList{"Local [1]"};
    }
    void compositionSurvivesSettings() {
        QFETCH(QString, change);
        QFETCH(QStringList, books);
        SignIn();
        LocalBook();
        QTemporaryDir folder;
        if (change == "language") {
            QVERIFY(
                QFile::copy(LanguageFolder() + "/English.vlng", folder.filePath("English.vlng")));
            QFile partial(folder.filePath("Partial.vlng"));
            QVERIFY(partial.open(QIODevice::WriteOnly));
            partial.write("[SendSMS]\nlblTitle=Send-P\n");
            partial.close();
            SetLanguageFolder(folder.path());
        }
        TfrmMainPro window;
        window.show();
        TfrmSendSMS* send = nullptr;
        QTRY_VERIFY((send = window.findChild<TfrmSendSMS*>()));
        QTRY_VERIFY(Record(send->findChild<TCheckGrid*>("vstAddressBooks"), "Friends") >= 0);
        send->findChild<QComboBox*>("edtSmsFrom")->setEditText("Velura");
        send->findChild<TMemo*>("mmMessage")->setPlainText("Hello\nthere");
        send->findChild<TMemo*>("mmManualInput")->setPlainText("380501112233");
        Check(send->findChild<TCheckGrid*>("vstAddressBooks"), "Local");
        Check(send->findChild<TCheckGrid*>("vstAddressBooks"), "Friends");

        QTimer chooser;
        connect(&chooser, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<TwndSettings*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            if (change == "language") {
                auto* languages = dialog->findChild<QComboBox*>("cmbLanguage");
                const int partial = languages->findText("Partial");
                languages->setCurrentIndex(partial);
                Q_EMIT languages->activated(partial);
            } else if (change == "password") {
                dialog->findChild<QLineEdit*>("edPwd")->setText("changed");
            }
            dialog->findChild<QPushButton*>(change == "cancel" ? "btCancel" : "btOk")->click();
        });
        chooser.start(20);
        window.OpenSettings();
        chooser.stop();

        auto* frames = window.findChild<QStackedWidget*>("pnlForFrames");
        QTRY_VERIFY((send = window.findChild<TfrmSendSMS*>()) && frames->currentWidget() == send);
        if (change == "language")
            QTRY_COMPARE(send->findChild<QLabel*>("lblTitle")->text(), "Send-P"); // built anew
        // A new password fetches the keys and the books again: slow under the sanitizers.
        QTRY_COMPARE_WITH_TIMEOUT(CheckedBooks(send), books, 30000);
        QCOMPARE(send->findChild<QComboBox*>("edtSmsFrom")->currentText(), "Velura");
        QCOMPARE(send->findChild<TMemo*>("mmMessage")->toPlainText(), "Hello\nthere");
        QStringList numbers = send->findChild<TMemo*>("mmManualInput")->toPlainText().split(u'\n');
        numbers.sort();
        QStringList expected{"380501112233"};
        for (const QString& book : books)
            expected << "Address Book \"" + book + "\"";
        expected.sort();
        QCOMPARE(numbers, expected);
        SetLanguageFolder({});
        Settings().sAppLng = "English";
    }

    void timeZoneCaptions_data() {
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("caption");
        QTest::newRow("+05:45 shown as +05:30") << "20700"
                                                << "(GMT +05:30) Z";
        QTest::newRow("+04:30") << "16200"
                                << "(GMT +04:30) Z";
        QTest::newRow("-01:00") << "-3600"
                                << "(GMT -01:00) Z";
        QTest::newRow("+12:50 rounds up") << "46200"
                                          << "(GMT +13:00) Z";
        QTest::newRow("zero") << "0"
                              << "(GMT +00:00) Z";
    }
    void timeZoneCaptions() {
        QFETCH(QString, offset);
        QFETCH(QString, caption);
        QCOMPARE(TfrmMainPro::TimeZoneCaption(offset, "Z"), caption);
    }

    // Choosing the Lite interface hands the program over to the Lite window.
    void switchToLite() {
        SignIn();
        TfrmMainPro window;
        window.show();
        SetMainWindow(&window);
        TLiteChooser chooser;
        window.OpenSettings();
        chooser.stop();
        QCOMPARE(Settings().iPro, 1u);
        QWidget* lite = MainWindow();
        QVERIFY(lite && lite != &window);
        QCOMPARE(lite->objectName(), "wndMain");
        QVERIFY(lite->isVisible());
        QVERIFY(!window.isVisible());
        delete lite;
        Settings().iPro = 0;
    }

    // Lite chosen in the first-start settings: the Lite window alone runs the
    // program, the Pro window is gone before it was ever shown, and the Lite
    // window asks for the new account's keys once (a second request fails).
    void firstStartChoosingLite() {
        const QString login = "lite@velura.example";
        REGISTER_SANDBOX_ACCOUNT(m_server, "Lite User", login, "380501112299", "lite1234");
        TFault second;
        second.skip = 1;
        m_server.InjectFault("GETKEYS", second);
        TProShowSpy spy;
        TLiteChooser chooser(login, "lite1234");
        QPointer<QWidget> main = CreateMainWindow(0, false);
        chooser.stop();
        const auto cleanup = qScopeGuard([&main] {
            if (MainWindow() != main)
                delete MainWindow();
            delete main;
        });
        QVERIFY2(!spy.shown, "the Pro window was shown");
        QVERIFY(main);
        QCOMPARE(main->objectName(), "wndMain");
        QCOMPARE(MainWindow(), main.data());
        QVERIFY(main->isVisible());
        const auto windows = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(windows.begin(), windows.end(),
                             [](QWidget* w) { return qobject_cast<TfrmMainPro*>(w); }));
        QCOMPARE(Settings().iPro, 1u);
        QCOMPARE(Settings().sName, login);
        // A new account starts with 10 dollars.
        QTRY_COMPARE(main->windowTitle(), "Velura SMS [10.00 $]");
        QVERIFY(!spy.shown);
        // The new account's phone check has answered: no request outlives the test.
        QTRY_VERIFY(Settings().bConfirmed);
    }

    // About from the navigation column and from F1; Enter closes it.
    void about_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Program entry") << false;
        QTest::newRow("F1") << true;
    }
    void about() {
        QFETCH(bool, byKey);
        SignIn();
        TfrmMainPro window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        int shown = 0;
        bool okInFocus = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&shown, &okInFocus] {
            if (auto* box = qobject_cast<TfAbout*>(QApplication::activeModalWidget())) {
                ++shown;
                okInFocus = box->focusWidget() == box->findChild<QWidget*>("btnOk");
                box->accept();
            }
        });
        closer.start(20);
        if (byKey)
            QTest::keyClick(&window, Qt::Key_F1);
        else
            QTest::mouseClick(Label(&window, "lblAbout"), Qt::LeftButton);
        QCOMPARE(shown, 1);
        QVERIFY(okInFocus);
    }

    // Every way out ends the program: where no tray exists (offscreen, stock
    // GNOME) closing the window does too, and the settings are saved.
    void quit_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("close without tray") << "close";
        QTest::newRow("Quit entry") << "entry";
        QTest::newRow("Ctrl+Q") << "key";
        QTest::newRow("tray Close") << "tray";
    }
    void quit() {
        QFETCH(QString, how);
        SignIn();
        Settings().bMinimize2Tray = true;
        Settings().iPause = 17;
        auto* window = new TfrmMainPro;
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The account loaded, so no request is left behind by the quit.
        QTRY_VERIFY(!Label(window, "lblAccount5_")->text().isEmpty());
        QTRY_VERIFY(!TimeZones.UserZone.isEmpty());
        // The application's own loop: a real quit ends it, and each run of it
        // starts afresh.
        QTimer::singleShot(0, window, [&] {
            if (how == "close")
                window->close();
            else if (how == "entry")
                QTest::mouseClick(Label(window, "lblQuit"), Qt::LeftButton);
            else if (how == "key")
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
            else
                window->CloseFromTray();
        });
        // Only a fault leaves the loop running this long.
        QTimer fault;
        fault.setSingleShot(true);
        connect(&fault, &QTimer::timeout, this, [] { QCoreApplication::exit(-1); });
        fault.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!window->isVisible());
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TSettings saved;
        saved.LoadSettings();
        QCOMPARE(saved.iPause, 17);
        Settings().iPause = 3;
    }

    // Closed from its title bar while the service takes the new time zone,
    // the settings dialog waits for the answer: the window applies what Save
    // stored, and the zone is the one the service took.
    void settingsClosedWhileZoneIsSet() {
        SignIn();
        QTemporaryDir folder;
        QVERIFY(QFile::copy(LanguageFolder() + "/English.vlng", folder.filePath("English.vlng")));
        QFile other(folder.filePath("Other.vlng"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("[MainPro]\nlblMenu2=Templates-O\n");
        other.close();
        SetLanguageFolder(folder.path());
        const auto back = qScopeGuard([this] {
            SetLanguageFolder({});
            Settings().sAppLng = "English";
            AskAction(TServiceSession("demo@velura.example", "demo1234"),
                      SetTimeZoneAction("Europe/Kyiv"));
            TimeZones.UserZone = "Europe/Kyiv";
        });
        TfrmMainPro window;
        window.show();
        QTRY_VERIFY(!TimeZones.ID.isEmpty() && TimeZones.UserZone == "Europe/Kyiv");
        TFault slow;
        slow.kind = TFaultKind::Delay;
        slow.delayMs = 1000;
        m_server.InjectFault("settimezone", slow);
        QString zone;
        bool closed = false;
        QTimer chooser;
        connect(&chooser, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<TwndSettings*>(QApplication::activeModalWidget());
            if (dialog == nullptr || closed)
                return;
            auto* languages = dialog->findChild<QComboBox*>("cmbLanguage");
            const int language = languages->findData("Other");
            languages->setCurrentIndex(language);
            Q_EMIT languages->activated(language);
            auto* zones = dialog->findChild<QComboBox*>("cmbTimeZone");
            zones->setCurrentIndex(zones->currentIndex() == 0 ? 1 : 0);
            zone = TimeZones.ID.at(zones->currentIndex());
            dialog->findChild<QPushButton*>("btOk")->click();
            closed = true;
            dialog->close();
        });
        chooser.start(20);
        window.OpenSettings();
        chooser.stop();
        QVERIFY(closed);
        QCOMPARE(TimeZones.UserZone, zone);
        QCOMPARE(Label(&window, "lblMenu2")->text(), "Templates-O");
    }

    // Another login with another time zone: the dialog fetches the keys to
    // set the zone, and the window takes them from there instead of blocking
    // on a request of its own (here a second key request would fail).
    void keysFetchedOnceAfterLoginChange() {
        const QString other = "keys@velura.example";
        REGISTER_SANDBOX_ACCOUNT(m_server, "Keys User", other, "380501112277", "keys1234");
        SignIn();
        const QString zoneBefore = TimeZones.UserZone;
        const auto back = qScopeGuard([&] { TimeZones.UserZone = zoneBefore; });
        TfrmMainPro window;
        window.show();
        QTRY_VERIFY(window.windowTitle().contains(u'['));
        QTRY_VERIFY(!TimeZones.ID.isEmpty());
        TFault second;
        second.kind = TFaultKind::Http500;
        second.skip = 1;
        m_server.InjectFault("GETKEYS", second);
        int dialogs = 0;
        // The dialog stays open while it waits for the keys and the zone.
        QPointer<TwndSettings> handled;
        QTimer chooser;
        connect(&chooser, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<TwndSettings*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog == handled)
                return;
            handled = dialog;
            // A failed key request brings the settings back: not again here.
            if (++dialogs > 1) {
                dialog->findChild<QPushButton*>("btCancel")->click();
                return;
            }
            dialog->findChild<QLineEdit*>("edUname")->setText(other);
            dialog->findChild<QLineEdit*>("edPwd")->setText("keys1234");
            auto* zones = dialog->findChild<QComboBox*>("cmbTimeZone");
            zones->setCurrentIndex(zones->currentIndex() == 0 ? 1 : 0);
            dialog->findChild<QPushButton*>("btOk")->click();
        });
        chooser.start(20);
        window.OpenSettings();
        // A new account starts with 10 dollars.
        QTRY_COMPARE(window.windowTitle(), "Velura SMS [10.00 $]");
        chooser.stop();
        QCOMPARE(dialogs, 1);
        QVERIFY(!window.findChild<QWidget*>("pnlError")->isVisible());
        QCOMPARE(Label(&window, "lblAccount1_")->text(), other);
        // The new account's phone check has answered: no request outlives the test.
        QTRY_VERIFY(Settings().bConfirmed);
    }

    // A navigation link reached by Tab shows that it has the focus, and the
    // mark goes with the focus.
    void navigationFocusMark() {
        SignIn();
        TfrmMainPro window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(!Label(&window, "lblAccount5_")->text().isEmpty());
        for (const char* name : {"lblMenu2", "lblSettings2", "lblQuit"}) {
            QLabel* entry = Label(&window, name);
            const QImage plain = entry->grab().toImage();
            entry->setFocus(Qt::TabFocusReason);
            QVERIFY(entry->hasFocus());
            QVERIFY2(entry->grab().toImage() != plain, name);
            Label(&window, "lblAccount1_")->parentWidget()->setFocus();
            entry->clearFocus();
            QCOMPARE(entry->grab().toImage(), plain);
        }
    }
};

QTEST_MAIN(TstMainPro)
#include "tst_mainpro.moc"
