/*
 * A sign-up and confirmation dialog for a members-site account. One TfrmRegistration shows either
 * the registration form or the code-entry group. Register, Confirm and ResendCode each mark the
 * dialog busy, send one request and handle its answer in the matching resp method, which clears
 * busy. A successful registration switches to code entry. A successful confirmation shows
 * TfrmRegComplet and accepts, keeping the e-mail and password for ShowSignUp, and a file-level
 * flag set for the dialog's lifetime makes both entry functions refuse a second dialog.
 */
#include "account/registrationdialog.h"

#include "widgets/named.h"

#include "core/countrycodes.h"
#include "account/members.h"
#include "account/registrationrules.h"
#include "core/endpoints.h"
#include "core/langtext.h"
#include "service/loginlink.h"
#include "widgets/busybar.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const TLangSection Text("Registration");

// Only one sign-up dialog at a time.
bool g_dialogOpen = false;

QLabel* CheckMark(QWidget* parent, const char* name) {
    auto* mark = Named(new QLabel(parent), name);
    const int size = parent->style()->pixelMetric(QStyle::PM_SmallIconSize);
    mark->setPixmap(parent->style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(size));
    QSizePolicy policy = mark->sizePolicy();
    // Keeping its size when hidden keeps the mark column the same width, so fields do not shift as
    // marks appear and vanish.
    policy.setRetainSizeWhenHidden(true);
    mark->setSizePolicy(policy);
    mark->hide();
    return mark;
}

QString MembersPage(const char* path) {
    return ServiceUrl(QString::fromLatin1(path)).toString();
}

} // namespace

TfrmRegistration::TfrmRegistration(TMode mode, const QString& language, const QString& login,
                                   QWidget* parent)
    : QDialog(parent), strLanguage(language) {
    // The flag is set first, so the guard holds for the dialog's whole life, including dialogs
    // opened from its handlers.
    g_dialogOpen = true;
    setObjectName(QStringLiteral("frmRegistration"));
    setWindowTitle(QStringLiteral("Registration"));
    BuildControls();
    // Translation runs once every control exists and before the login is filled in.
    TranslateForm(this, Text.name());
    edtEmail->setText(login);
    ShowMode(mode);
    // Sets the marks and the registration button for the starting text, the login included.
    CheckFields();
    // This comes last because its answer writes lblPhoneExample; the answer arrives later with
    // this dialog as context.
    StartPhoneExample();
}

TfrmRegistration::~TfrmRegistration() {
    g_dialogOpen = false;
}

void TfrmRegistration::BuildControls() {
    auto* root = new QVBoxLayout(this);

    pnlForgotPassword = Named(new QWidget(this), "pnlForgotPassword");
    auto* forgotLayout = new QHBoxLayout(pnlForgotPassword);
    forgotLayout->setContentsMargins(0, 0, 0, 0);
    lblLink5 = Named(new TLinkLabel(QStringLiteral("Forgot your password?"), pnlForgotPassword),
                     "lblLink5");
    lblLink5->setUrl(MembersPage("/members/forgot"));
    forgotLayout->addWidget(lblLink5);
    forgotLayout->addStretch();
    pnlForgotPassword->hide();
    root->addWidget(pnlForgotPassword);

    lsbMessages = Named(new QListWidget(this), "lsbMessages");
    // Error texts show in red.
    lsbMessages->setStyleSheet(QStringLiteral("color: #c00000;"));
    lsbMessages->setFocusPolicy(Qt::NoFocus);
    // Long texts wrap inside the list rather than running out of sight.
    lsbMessages->setWordWrap(true);
    lsbMessages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both scroll bars are off because respRegistration sizes the list to show every row.
    lsbMessages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lsbMessages->hide();
    root->addWidget(lsbMessages);

    grbTitleMessage = Named(new QGroupBox(this), "grbTitleMessage");
    auto* titleLayout = new QVBoxLayout(grbTitleMessage);
    auto* lblTitle =
        Named(new QLabel(QStringLiteral("Create your account in a minute. A validation code will "
                                        "be sent to your e-mail and to your phone."),
                         grbTitleMessage),
              "lblTitleMessage");
    lblTitle->setWordWrap(true);
    titleLayout->addWidget(lblTitle);
    root->addWidget(grbTitleMessage);

    grbData =
        Named(new QGroupBox(QStringLiteral(" Register a free Velura SMS Sender account "), this),
              "grbData");
    auto* grid = new QGridLayout(grbData);
    edtFullName = Named(new QLineEdit(grbData), "edtFullName");
    edtEmail = Named(new QLineEdit(grbData), "edtEmail");
    edtPhone = Named(new QLineEdit(grbData), "edtPhone");
    edtPassword = Named(new QLineEdit(grbData), "edtPassword");
    edtPassword->setMaxLength(24);
    edtPassword->setEchoMode(QLineEdit::Password);
    // Masked as in the settings dialog.
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    imgFullName = CheckMark(grbData, "imgFullName");
    imgEmail = CheckMark(grbData, "imgEmail");
    imgPhone = CheckMark(grbData, "imgPhone");
    imgPassword = CheckMark(grbData, "imgPassword");
    imgAccept = CheckMark(grbData, "imgAccept");

    auto* phoneRow = new QHBoxLayout;
    phoneRow->addWidget(new QLabel(QStringLiteral("+"), grbData));
    phoneRow->addWidget(edtPhone);
    lblPhoneExample = Named(new QLabel(QStringLiteral("For example: 44 02 32397742"), grbData),
                            "lblPhoneExample");
    // Shown disabled, as a greyed hint.
    lblPhoneExample->setEnabled(false);

    grid->addWidget(Named(new QLabel(QStringLiteral("Full name:"), grbData), "lblFullName"), 0, 0);
    grid->addWidget(edtFullName, 0, 1);
    grid->addWidget(imgFullName, 0, 2);
    grid->addWidget(Named(new QLabel(QStringLiteral("E-mail:"), grbData), "lblEmail"), 1, 0);
    grid->addWidget(edtEmail, 1, 1);
    grid->addWidget(imgEmail, 1, 2);
    grid->addWidget(Named(new QLabel(QStringLiteral("Telephone number:"), grbData), "lblPhone"), 2,
                    0);
    grid->addLayout(phoneRow, 2, 1);
    grid->addWidget(imgPhone, 2, 2);
    grid->addWidget(lblPhoneExample, 3, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Password:"), grbData), "lblPassword"), 4, 0);
    grid->addWidget(edtPassword, 4, 1);
    grid->addWidget(imgPassword, 4, 2);

    auto* acceptRow = new QHBoxLayout;
    chbAccept = Named(new QCheckBox(QStringLiteral("I accept "), grbData), "chbAccept");
    // The acceptance box starts checked, so its mark shows at once.
    chbAccept->setChecked(true);
    lblLink = Named(new TLinkLabel(QStringLiteral("antispam policy"), grbData), "lblLink");
    lblLink->setUrl(MembersPage("/members/registration/antispamsms"));
    acceptRow->addWidget(chbAccept);
    acceptRow->addWidget(lblLink);
    acceptRow->addWidget(
        Named(new QLabel(QStringLiteral(" of service "), grbData), "lblAcceptEnd"));
    acceptRow->addStretch();
    grid->addLayout(acceptRow, 5, 0, 1, 2);
    grid->addWidget(imgAccept, 5, 2);

    auto* buttonRow = new QHBoxLayout;
    lblLink4 =
        Named(new TLinkLabel(QStringLiteral("I already have an account"), grbData), "lblLink4");
    btnRegistration =
        Named(new QPushButton(QStringLiteral("Registration"), grbData), "btnRegistration");
    // The button stays off until CheckFields finds every field valid.
    btnRegistration->setEnabled(false);
    buttonRow->addWidget(lblLink4);
    buttonRow->addStretch();
    buttonRow->addWidget(btnRegistration);
    grid->addLayout(buttonRow, 6, 0, 1, 3);
    root->addWidget(grbData);

    grbActivate = Named(new QGroupBox(QStringLiteral(" Please confirm your registration "), this),
                        "grbActivate");
    auto* activate = new QVBoxLayout(grbActivate);
    lblMes1 = Named(new QLabel(QStringLiteral("We have sent a validation code to your e-mail and "
                                              "by SMS to your phone. Enter it below to confirm "
                                              "your registration."),
                               grbActivate),
                    "lblMes1");
    lblMes1->setWordWrap(true);
    activate->addWidget(lblMes1);
    activate->addWidget(
        Named(new QLabel(QStringLiteral("Enter the validation code"), grbActivate), "lblCode"));
    auto* codeRow = new QHBoxLayout;
    edtCode = Named(new QLineEdit(grbActivate), "edtCode");
    btnActivate = Named(new QPushButton(QStringLiteral("Confirm"), grbActivate), "btnActivate");
    codeRow->addWidget(edtCode);
    codeRow->addWidget(btnActivate);
    activate->addLayout(codeRow);
    auto* linkRow = new QHBoxLayout;
    lblLink2 = Named(new TLinkLabel(QStringLiteral("Technical support"), grbActivate), "lblLink2");
    lblLink2->setUrl(MembersPage("/members/contacts/"));
    lblLink3 = Named(new TLinkLabel(QStringLiteral("Request another validation code"), grbActivate),
                     "lblLink3");
    linkRow->addWidget(lblLink2);
    linkRow->addStretch();
    linkRow->addWidget(lblLink3);
    activate->addLayout(linkRow);
    root->addWidget(grbActivate);

    prbProgress = Named(new TBusyBar(this), "prbProgress");
    root->addWidget(prbProgress);
    root->addStretch();
    // Built after every widget it lists and before any signal can reach CheckFields or SetBusy,
    // since both read it, as setText in the constructor already does.
    m_busyState = std::make_unique<TBusyState>(
        prbProgress, QList<QWidget*>{grbData, grbActivate, pnlForgotPassword});

    // Enter walks down the form and finally presses its button.
    connect(edtFullName, &QLineEdit::returnPressed, edtEmail, qOverload<>(&QWidget::setFocus));
    connect(edtEmail, &QLineEdit::returnPressed, edtPhone, qOverload<>(&QWidget::setFocus));
    connect(edtPhone, &QLineEdit::returnPressed, edtPassword, qOverload<>(&QWidget::setFocus));
    // On the last field, Enter presses Registration only when it is enabled, so invalid input is
    // never sent.
    connect(edtPassword, &QLineEdit::returnPressed, this, [this] {
        if (btnRegistration->isEnabled())
            btnRegistration->click();
    });
    // Enter here calls Confirm directly, even while btnActivate is disabled; Confirm's own checks
    // cover that.
    connect(edtCode, &QLineEdit::returnPressed, this, &TfrmRegistration::Confirm);

    // edtPhone is left out because its own handler filters the text first.
    for (QLineEdit* edit : {edtFullName, edtEmail, edtPassword})
        connect(edit, &QLineEdit::textChanged, this, &TfrmRegistration::CheckFields);
    connect(edtPhone, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString filtered = FilterPhoneInput(text);
        // Replacing the text emits textChanged again, and that second pass finds nothing to
        // filter, so it cannot loop; CheckFields runs in both passes.
        if (filtered != text) {
            edtPhone->setText(filtered);
            // The cursor goes to the end of the filtered text, where typing continues.
            edtPhone->setCursorPosition(int(filtered.size()));
        }
        CheckFields();
    });
    connect(chbAccept, &QCheckBox::toggled, this, &TfrmRegistration::CheckFields);
    connect(edtCode, &QLineEdit::textChanged, this, [this](const QString& code) {
        // A code counts only if it has something besides spaces and no request is running.
        btnActivate->setEnabled(!m_busyState->busy() && !code.trimmed().isEmpty());
    });
    btnActivate->setEnabled(false);

    connect(btnRegistration, &QPushButton::clicked, this, &TfrmRegistration::Register);
    connect(btnActivate, &QPushButton::clicked, this, &TfrmRegistration::Confirm);
    connect(lblLink3, &TLinkLabel::clicked, this, &TfrmRegistration::ResendCode);
    connect(lblLink4, &TLinkLabel::clicked, this, [this] {
        // Leaving through the "already have an account" link tells ShowSignUp the user is not new.
        bNewUser = false;
        reject();
    });
}

void TfrmRegistration::ShowMode(TMode mode) {
    const bool registration = mode == TMode::Registration;
    grbTitleMessage->setVisible(registration);
    grbData->setVisible(registration);
    grbActivate->setVisible(!registration);
    (registration ? edtFullName : edtCode)->setFocus();
    FitHeight();
}

void TfrmRegistration::FitHeight() {
    // Activating the layout first makes sizeHint reflect the groups just shown or hidden.
    layout()->activate();
    // The width only grows while the height snaps to the hint, so hiding a group shrinks the
    // dialog.
    resize(qMax(width(), sizeHint().width()), sizeHint().height());
}

void TfrmRegistration::CheckFields() {
    // Each validity flag is kept as a member and drives its check mark.
    bFullName = IsValidFullName(edtFullName->text());
    bEmail = IsValidEmail(edtEmail->text());
    bPhone = IsValidRegPhone(edtPhone->text());
    bPassword = IsValidRegPassword(edtPassword->text());
    imgFullName->setVisible(bFullName);
    imgEmail->setVisible(bEmail);
    imgPhone->setVisible(bPhone);
    imgPassword->setVisible(bPassword);
    imgAccept->setVisible(chbAccept->isChecked());
    // Registration needs no pending request, accepted terms and all four fields valid.
    btnRegistration->setEnabled(!m_busyState->busy() && chbAccept->isChecked() && bFullName &&
                                bEmail && bPhone && bPassword);
}

void TfrmRegistration::SetBusy(bool busy) {
    m_busyState->Set(busy);
    // Run again so the registration button follows the new busy state.
    CheckFields();
    btnActivate->setEnabled(!busy && !edtCode->text().trimmed().isEmpty());
}

void TfrmRegistration::StartPhoneExample() {
    // Without the codes file no example can be built, so no request is sent.
    if (!QFileInfo::exists(CountryCodesPath()))
        return;
    StartDetectCountry(this, [this](const QString& answer) {
        // An unknown or empty country gives an empty example, and the default label stays.
        const QString example = PhoneExample(ReadCountryCodes(), ParseCountry(answer).trimmed());
        if (!example.isEmpty())
            lblPhoneExample->setText(Text("msgForExample", "For example:") + u' ' + example);
    });
}

void TfrmRegistration::Register() {
    SetBusy(true);
    // Separators are removed from the phone before sending, and the language maps by exact name,
    // so an unlisted name sends "en".
    StartRegistration(edtFullName->text(), edtEmail->text(), StripPhoneSeparators(edtPhone->text()),
                      edtPassword->text(), DialogLangCode(strLanguage), this,
                      [this](const QString& answer) { respRegistration(answer); });
}

void TfrmRegistration::respRegistration(const QString& answer) {
    SetBusy(false);
    // On success the dialog moves to code entry and clears earlier error output.
    if (RegistrationSucceeded(answer)) {
        lsbMessages->hide();
        pnlForgotPassword->hide();
        ShowMode(TMode::Confirmation);
        return;
    }
    pnlForgotPassword->hide();
    QStringList codes = ParseRegErrors(answer);
    // No answer or no codes in it: the general error.
    if (codes.isEmpty())
        codes << QStringLiteral("-9");
    lsbMessages->clear();
    bool forgot = false;
    // Each row as tall as its wrapped text at the width of the dialog's fields.
    const int width = grbData->width() - 2 * lsbMessages->frameWidth() - 8;
    const QFontMetrics metrics(lsbMessages->font());
    int height = 2 * lsbMessages->frameWidth();
    for (const QString& code : codes) {
        auto* item = new QListWidgetItem(RegistrationErrorText(code), lsbMessages);
        // Each row is as tall as its wrapped text plus 4: text wrapping to two 15-pixel lines
        // gives 34.
        const int rowHeight =
            metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, item->text())
                .height() +
            4;
        item->setSizeHint(QSize(width, rowHeight));
        height += rowHeight;
        // The forgotten-password link appears when any trimmed code is -1 or -2.
        forgot = forgot || code.trimmed() == u"-1" || code.trimmed() == u"-2";
    }
    // Fixed at the rows' sum plus the top and bottom frame, so all messages show with scroll bars
    // off: two 19-pixel rows and a 1-pixel frame give 40.
    lsbMessages->setFixedHeight(height);
    lsbMessages->show();
    pnlForgotPassword->setVisible(forgot);
    // The messages take the title's place before FitHeight resizes the dialog.
    grbTitleMessage->hide();
    FitHeight();
}

void TfrmRegistration::Confirm() {
    // Guards Enter in the code field, which reaches here even when btnActivate is disabled, and
    // any new attempt while a request runs.
    if (edtCode->text().isEmpty() || m_busyState->busy())
        return;
    SetBusy(true);
    StartActivate(edtEmail->text(), edtCode->text(), DialogLangCode(strLanguage), this,
                  [this](const QString& answer) { respConfirm(answer); });
}

void TfrmRegistration::respConfirm(const QString& answer) {
    SetBusy(false);
    // An empty answer after a failed request also ends up here.
    if (!ResultIsTrue(answer)) {
        QMessageBox::critical(this, GetWinTitle(), Text("msg2", "Request execution failed"));
        return;
    }
    bNewUser = false;
    // Kept for ShowSignUp, which passes them to its caller only when bResult is set.
    ssEmail = edtEmail->text();
    ssPassword = edtPassword->text();
    // The address comes from GetAutoLoginURL with the stored e-mail and password, and a LangString
    // lookup of the url section's urlPayParam entry.
    const QString url =
        GetAutoLoginURL(ssEmail, ssPassword,
                        LangString(QStringLiteral("url"), QStringLiteral("urlPayParam"),
                                   QStringLiteral("sms/billing/")));
    TfrmRegComplet complete(url, this);
    // The completion dialog is modal, so accept runs only after it closes.
    complete.exec();
    bResult = true;
    accept();
}

void TfrmRegistration::ResendCode() {
    // A request made while another one is running is ignored.
    if (m_busyState->busy())
        return;
    SetBusy(true);
    // Sends to the address in edtEmail, which ShowConfirmPhone fills with the login.
    StartSendConfirm(edtEmail->text(), DialogLangCode(strLanguage), this,
                     [this](const QString& answer) { respResend(answer); });
}

void TfrmRegistration::respResend(const QString& answer) {
    SetBusy(false);
    // As with confirmation, an empty answer is reported as a failure.
    if (ResultIsTrue(answer))
        QMessageBox::information(this, GetWinTitle(),
                                 Text("msg1", "Request has executed successfully"));
    else
        QMessageBox::critical(this, GetWinTitle(), Text("msg2", "Request execution failed"));
}

TfrmRegComplet::TfrmRegComplet(const QString& controlPanelUrl, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRegComplet"));
    setWindowTitle(QStringLiteral("Registration"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        Named(new QLabel(QStringLiteral("Registration was successful."), this), "lblFin1"));
    auto* row = new QHBoxLayout;
    row->addWidget(Named(
        new QLabel(QStringLiteral("Fund your account in the control panel. "), this), "lblFin3"));
    auto* link = Named(new TLinkLabel(QStringLiteral("Control panel"), this), "lblLinkFin");
    link->setUrl(controlPanelUrl);
    row->addWidget(link);
    row->addStretch();
    layout->addLayout(row);
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), "btnFin");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // Translation comes before the link text is set, so the strControlPanel entry gives the link's
    // final text.
    TranslateForm(this, Text.name());
    link->setText(Text("strControlPanel", "Control panel"));
}

bool ShowSignUp(const QString& language, bool& newUser, QString& login, QString& password,
                QWidget* parent) {
    // A second dialog is refused, returning false with newUser, login and password untouched.
    if (g_dialogOpen)
        return false;
    TfrmRegistration dialog(TfrmRegistration::TMode::Registration, language, {}, parent);
    // newUser goes in and comes back; the "already have an account" link and a successful
    // confirmation set it false.
    dialog.bNewUser = newUser;
    dialog.exec();
    newUser = dialog.bNewUser;
    // Login and password change only after a completed confirmation.
    if (dialog.bResult) {
        login = dialog.ssEmail;
        password = dialog.ssPassword;
    }
    return dialog.bResult;
}

bool ShowConfirmPhone(const QString& login, const QString& language, QWidget* parent) {
    if (g_dialogOpen)
        return false;
    // Opens straight at code entry with the login in the hidden e-mail field, which Confirm and
    // ResendCode send.
    TfrmRegistration dialog(TfrmRegistration::TMode::Confirmation, language, login, parent);
    dialog.exec();
    return dialog.bResult;
}
