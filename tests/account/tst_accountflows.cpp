// The sign-up dialog and the update check against the sandbox service.
#include "account/members.h"
#include "account/registrationdialog.h"
#include "account/updatecheck.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "sandbox/sandboxserver.h"
#include "testhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Answers the modal boxes a flow opens, and remembers their texts.
class TModalCloser : public QObject {
public:
    // Every 20 ms the timer looks at the active modal widget. A message box is closed with Ok and
    // its text kept, the completion dialog is accepted, and a sign-up dialog is rejected, each
    // leaving a marker in texts; any other modal is left open.
    TModalCloser() {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            } else if (auto* complete = qobject_cast<TfrmRegComplet*>(modal)) {
                texts << QStringLiteral("complete");
                complete->accept();
            } else if (auto* signUp = qobject_cast<TfrmRegistration*>(modal)) {
                texts << QStringLiteral("confirm phone");
                signUp->reject();
            }
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Aborts the whole run with qFatal when the named child is absent, so a renamed control fails
// loudly instead of being dereferenced as null.
template <typename T> T* Find(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

// Fills the four fields with valid values. The phone holds a plus and separators so the input
// filter can be checked.
void FillForm(TfrmRegistration& dialog, const QString& email) {
    Find<QLineEdit>(&dialog, "edtFullName")->setText("Test User");
    Find<QLineEdit>(&dialog, "edtEmail")->setText(email);
    Find<QLineEdit>(&dialog, "edtPhone")->setText("+380 (50) 111-22-33");
    Find<QLineEdit>(&dialog, "edtPassword")->setText("secret12");
}

} // namespace

class TstAccountFlows : public QObject {
    Q_OBJECT
    TSandboxServer m_server;

private Q_SLOTS:
    // The scratch home keeps settings apart from the user's own. The sandbox offers version 9.99,
    // so the update check finds a newer version, and its log is silenced. Every account request
    // then goes to its domain.
    void initTestCase() {
        UseScratchHome();
        TSandboxOptions options;
        options.updateVersion = "9.99";
        options.log = [](const QString&) {};
        QString error;
        QVERIFY2(m_server.Start(options, &error), qPrintable(error));
        SetServiceDomainForRun(m_server.Domain());
    }

    void registerAndConfirm() {
        TfrmRegistration dialog(TfrmRegistration::TMode::Registration, "English", {});
        dialog.show();
        FillForm(dialog, "new@user.test");
        // The typed "+" is filtered out; separators stay until sending.
        QCOMPARE(Find<QLineEdit>(&dialog, "edtPhone")->text(), "380 (50) 111-22-33");
        auto* registration = Find<QPushButton>(&dialog, "btnRegistration");
        QVERIFY(registration->isEnabled());
        // Unticking the acceptance box disables the button; ticking it enables it again.
        Find<QCheckBox>(&dialog, "chbAccept")->setChecked(false);
        QVERIFY(!registration->isEnabled());
        Find<QCheckBox>(&dialog, "chbAccept")->setChecked(true);

        // While the request runs, the data box is disabled; once the sandbox answers, the
        // activation box replaces it.
        registration->click();
        QVERIFY(!Find<QGroupBox>(&dialog, "grbData")->isEnabled());
        QTRY_VERIFY(Find<QGroupBox>(&dialog, "grbActivate")->isVisible());
        QVERIFY(!Find<QGroupBox>(&dialog, "grbData")->isVisible());

        // Created only here, so the steps above run without the closer; it lives until this test
        // ends.
        TModalCloser closer;
        Find<QLineEdit>(&dialog, "edtCode")->setText("000000");
        Find<QPushButton>(&dialog, "btnActivate")->click();
        // A wrong code brings exactly one message box, and the dialog stays open with no result.
        QTRY_COMPARE(closer.texts, QStringList{"Request execution failed"});
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.bResult);

        // The sandbox hands out the code it sent to this address, so the second try uses the real
        // one.
        const QString code = m_server.LastConfirmationCode("new@user.test");
        QVERIFY(!code.isEmpty());
        Find<QLineEdit>(&dialog, "edtCode")->setText(code);
        Find<QPushButton>(&dialog, "btnActivate")->click();
        // Success shows the completion dialog, which the closer accepts and records as complete.
        QTRY_VERIFY(dialog.bResult);
        QCOMPARE(closer.texts.last(), "complete");
        QVERIFY(!dialog.bNewUser);
        QCOMPARE(dialog.ssEmail, "new@user.test");
        QCOMPARE(dialog.ssPassword, "secret12");

        bool asked = false;
        // After confirmation, the service's answer about this address must read as confirmed.
        StartIsConfirmed("new@user.test", "en", this, [&](const QString& answer) {
            asked = true;
            QVERIFY(PhoneCountsAsConfirmed(answer));
        });
        QTRY_VERIFY(asked);
    }

    // The main windows' check after a successful account request.
    void phoneConfirmationCheck() {
        bool registered = false;
        // Creates a second account through the request alone; its phone is never confirmed.
        StartRegistration(
            "Late User", "late@user.test", "380501112244", "secret12", "en", this,
            [&](const QString& answer) { registered = RegistrationSucceeded(answer); });
        QTRY_VERIFY(registered);
        TModalCloser closer;
        QWidget owner;
        // Each row holds a login, the bConfirmed expected afterwards, and the running count of
        // confirm-phone dialogs. The first account was confirmed above, so no dialog opens; the
        // unconfirmed one opens exactly one, which the closer rejects.
        for (const auto& [login, confirmed, dialogs] :
             {std::tuple{"new@user.test", true, 0}, std::tuple{"late@user.test", false, 1}}) {
            Settings().sName = login;
            Settings().sPassword = "secret12";
            // bConfirmed is reset before each check, so the value read afterwards comes from the
            // check alone.
            Settings().bConfirmed = false;
            bool done = false;
            CheckPhoneConfirmation(&owner, [&] { done = true; });
            QTRY_VERIFY(done);
            QCOMPARE(Settings().bConfirmed, confirmed);
            QCOMPARE(closer.texts.count("confirm phone"), dialogs);
        }
    }

    // Reuses the address registered by registerAndConfirm, so this test relies on running after it
    // against the same sandbox.
    void duplicateEmailOffersForgottenPassword() {
        TfrmRegistration dialog(TfrmRegistration::TMode::Registration, "English", {});
        dialog.show();
        FillForm(dialog, "new@user.test");
        Find<QPushButton>(&dialog, "btnRegistration")->click();
        auto* messages = Find<QListWidget>(&dialog, "lsbMessages");
        QTRY_VERIFY(messages->isVisible());
        QVERIFY(messages->count() >= 1);
        QCOMPARE(messages->item(0)->text(), "Such e-mail already exist");
        QVERIFY(Find<QWidget>(&dialog, "pnlForgotPassword")->isVisible());
        // In the dialog's language, never in another.
        QCOMPARE(Find<QLabel>(&dialog, "lblLink5")->text(), "Forgot your password?");
        // Every row as tall as its text: none is cut off.
        int rows = 2 * messages->frameWidth();
        for (int i = 0; i < messages->count(); ++i)
            rows += messages->visualItemRect(messages->item(i)).height();
        QCOMPARE(messages->height(), rows);
        // The error list takes the title message's place, and the data box is enabled again for
        // correcting.
        QVERIFY(!Find<QGroupBox>(&dialog, "grbTitleMessage")->isVisible());
        QVERIFY(Find<QGroupBox>(&dialog, "grbData")->isEnabled());
    }

    // Each row names a fault the sandbox injects into the registration answer, or an unreachable
    // address. All of them must end in the same generic message.
    void badAnswersReadAsFailure_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("not json") << int(TFaultKind::NotJson) << false;
        QTest::newRow("huge") << int(TFaultKind::Huge) << false;
        QTest::newRow("cut") << int(TFaultKind::Cut) << false;
        QTest::newRow("status 500") << int(TFaultKind::Http500) << false;
        QTest::newRow("unreachable") << 0 << true;
    }
    void badAnswersReadAsFailure() {
        QFETCH(int, kind);
        QFETCH(bool, unreachable);
        TFault fault;
        fault.kind = TFaultKind(kind);
        m_server.InjectFault("registration", fault);
        // The unreachable row sends the request to port 9 of the local host instead of the
        // sandbox.
        if (unreachable)
            SetServiceDomainForRun("127.0.0.1:9");
        TfrmRegistration dialog(TfrmRegistration::TMode::Registration, "English", {});
        dialog.show();
        FillForm(dialog, "other@user.test");
        Find<QPushButton>(&dialog, "btnRegistration")->click();
        auto* messages = Find<QListWidget>(&dialog, "lsbMessages");
        QTRY_VERIFY(messages->isVisible());
        QCOMPARE(messages->item(0)->text(), "An unknown error has occurred. Contact your support");
        // Puts the sandbox domain back for the tests that follow. A failed check above returns
        // early and skips this line.
        SetServiceDomainForRun(m_server.Domain());
    }

    void onlyOneDialogAtATime() {
        TfrmRegistration open(TfrmRegistration::TMode::Confirmation, "English", "a@b.example");
        // While one registration dialog exists, asking for the phone-confirmation dialog must
        // refuse and return false.
        QVERIFY(!ShowConfirmPhone("a@b.example", "English"));
    }

    void updatePageOffersNewerVersion() {
        QString url;
        StartCheckNewVersion(this, [&](const QString& download) { url = download; });
        // The download address is built from the sandbox's base URL.
        QTRY_COMPARE(url, m_server.BaseUrl() + "/d/smsapp.exe");
    }

    void countryDetection() {
        QString country;
        StartDetectCountry(this, [&](const QString& answer) { country = ParseCountry(answer); });
        // The sandbox's country answer must read as UA.
        QTRY_COMPARE(country, "UA");
    }
};

QTEST_MAIN(TstAccountFlows)
#include "tst_accountflows.moc"
