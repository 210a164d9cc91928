#include "shell/settingsdialog.h"

#include "account/registrationdialog.h"
#include "core/countrycodes.h"
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/langtext.h"
#include "core/secretstore.h"
#include "core/settings.h"
#include "numbering/hints/numberhints.h"
#include "numbering/nationalnumbers.h"
#include "service/actions/api3_setcurrency.h"
#include "service/actions/api3_settimezone.h"
#include "service/decoders.h"
#include "service/formpost.h"
#include "service/records.h"
#include "service/session.h"
#include "widgets/application.h"
#include "widgets/linklabel.h"
#include "widgets/statusline.h"
#include "widgets/translateform.h"
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace {

const TLangSection Text("settings");
const TLangSection Msg("messages");
const TLangSection Program("Program");

struct TCurrency {
    const char* code;
    const char16_t* sign;
};

// The service's currency codes in the order of the list; the language file
// supplies the signs ("?" stands in for the pound sign).
constexpr TCurrency kCurrencies[] = {
    {"USD", u"$"}, {"GBP", u"?"}, {"UAH", u"uah"}, {"RUB", u"rub"}, {"EUR", u"\u20AC"},
};

struct TInfoHint {
    const char* image;
    const char* key;
    const char* hint;
};

const TInfoHint kInfoHints[] = {
    {"imgCurrency", "imgCurrency", "Select currency."},
    {"imgIUname", "imgIUnameHint", "The login for SMS Sender account."},
    {"imgIPwd", "imgIPwdHint", "Same as for SMS Sender account."},
    {"imgISavePassword", "imgISavePasswordHint", "Remember your Password and login."},
    {"imgIAutoStart", "imgIAutoStartHint", "Run a program (in tray)\non startup."},
    {"imgISavePhones", "imgISavePhonesHint",
     "7 last numbers entered by you,\n7 last names from field \"From\"\nand 7 last delivery "
     "status will be saved."},
    {"imgIAcknowledgement", "imgIAcknowledgementHint",
     "You'll be able to confirm\ncost of sending message(s)."},
    {"imgITray", "imgITrayHint",
     "After clicking on \"close\" the program\nwill be moved to background mode (Tray)."},
    {"imgIAutoOpenReport", "imgIAutoOpenReportHint",
     "The report window will be automatically opened\nafter successful sending of SMS "
     "messages."},
    {"imgIDeliveryNotice", "imgIDeliveryNoticeHint",
     "A desktop notice tells how many messages\nwere delivered once a mailing is done."},
    {"imgINewVersion", "imgINewVersionHint", "Check for new version at startup."},
    {"imgINotification", "imgINotificationHint",
     "Remind me when credits\ncount will be less than."},
    {"imgILanguage", "imgILanguageHint", "Choose your language."},
    {"imgITime", "imgITimeHint",
     "The period of time within which status\nof the message(s) will be automatically "
     "updated."},
    {"imgIZone", "imgIZoneHint",
     "Set your time zone for the correct\ndisplay of time sending and delivering\nmessages. "
     "Default time zone is UTC +0."},
};

// Errors whose likely cause is the service address or the way to it: no
// connection, no proper answer, no address, an answer from something that is
// not the service.
bool PointsAtAddress(int code) {
    return code == PostFailure::kNetworkError.toInt() || code == PostFailure::kHttpError.toInt() ||
           code == PostFailure::kNoClient.toInt() || code == -2;
}

// A whole number within [low, high] from an edit, or nothing.
std::optional<int> WholeNumber(const QLineEdit* edit, int low, int high) {
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

TwndSettings::TwndSettings(QWidget* parent, int shownError) : QDialog(parent) {
    setObjectName(QStringLiteral("wndSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    BuildControls();
    LoadFromSettings();
    TranslateForm(this, Text.name());
    UpdateAdditionalCaption();
    SetInfoHints();
    rdbPro->setText(Text("IntPro", "Pro"));
    rdbLite->setText(Text("IntLite", "Lite"));
    (Settings().iPro == 1 ? rdbLite : rdbPro)->setChecked(true);
    FillLists();
    UpdateServiceNotice();
    // As wide as the folded-out options from the start, so "More Options"
    // only makes the dialog taller.
    const int width = std::max(lbTop->width(), grAdditional->sizeHint().width());
    lbTop->setFixedWidth(width);
    lbServiceNotSet->setFixedWidth(width);
    lbPasswordInFile->setFixedWidth(width);
    // Asked once the keyring's password is read, so the keyring is not
    // waited on here.
    Settings().ReadKeyringPassword(this, [this] {
        m_passwordNotice = !Settings().bPasswordFileTold && !SecretStore().Available();
        UpdatePasswordNotice();
    });
    // Without a service address, or with one that did not lead to the service,
    // the field to enter it is in view.
    if (!ServiceAddressSet() || PointsAtAddress(shownError)) {
        ToggleAdditional();
        if (edServiceDomain->isEnabled())
            edServiceDomain->setFocus();
    }
    adjustSize();
}

TwndSettings::~TwndSettings() = default;

void TwndSettings::BuildControls() {
    SetupUi(this);
    m_busyState =
        std::make_unique<TBusyState>(prbProgress, QList<QWidget*>{cmbCurrency, cmbTimeZone, btOk});
    connect(lbUseSandbox, &TLinkLabel::clicked, this, &TwndSettings::UseBuiltInSandbox);
    connect(chbSavePassword, &QCheckBox::toggled, this, &TwndSettings::UpdatePasswordNotice);
    connect(lbLink, &TLinkLabel::clicked, this, &TwndSettings::CreateAccount);
    connect(lbAdditional, &TLinkLabel::clicked, this, &TwndSettings::ToggleAdditional);
    connect(edServiceDomain, &QLineEdit::textEdited, this, &TwndSettings::UpdateServiceNotice);
    // The Pro interface always shows the price in its own dialog and has no
    // report window to open: these two are for the Lite one.
    for (QRadioButton* choice : {rdbPro, rdbLite})
        connect(choice, &QRadioButton::toggled, this, [this] {
            chbAcknowledgement->setEnabled(rdbLite->isChecked());
            chbAutoOpenReport->setEnabled(rdbLite->isChecked());
        });
    connect(btOk, &QPushButton::clicked, this, &TwndSettings::Save);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::accept);
    connect(ttReg, &QTimer::timeout, this, &TwndSettings::CreateAccount);

    connect(cmbLanguage, &QComboBox::activated, this,
            [this](int index) { m_strCurLng = cmbLanguage->itemData(index).toString(); });
    connect(cmbCurrency, &QComboBox::currentIndexChanged, this, &TwndSettings::callSetCurrency);
    connect(chbNumberHints, &QCheckBox::toggled, cmbNumberCountry, &QWidget::setEnabled);
}

void TwndSettings::LoadFromSettings() {
    TSettings& s = Settings();
    edUname->setText(s.sName);
    edPwd->setText(s.sPassword);
    // A password kept in the keyring shows once read; until then OK would
    // save, or sign in with, an empty one.
    if (s.PasswordInKeyring()) {
        edPwd->setEnabled(false);
        btOk->setEnabled(false);
        s.ReadKeyringPassword(this, [this] {
            if (edPwd->text().isEmpty())
                edPwd->setText(Settings().sPassword);
            edPwd->setEnabled(true);
            btOk->setEnabled(true);
        });
    }
    chbSavePassword->setChecked(s.bSavePassword);
    chbAutoStart->setChecked(s.bAutoStart);
    chbSavePhones->setChecked(s.bSavePhones);
    chbAcknowledgement->setChecked(s.bAckBeforeSending);
    chbTray->setChecked(s.bMinimize2Tray);
    chbAutoOpenReport->setChecked(s.bAutoOpenReport);
    chbDeliveryNotice->setChecked(s.bDeliveryNotice);
    chbNewVersion->setChecked(s.bCheckNewVersion);
    chbNotification->setChecked(s.bNotificationBalance);
    edNotification->setText(QString::number(s.iNotificationBalance));
    edTime->setText(QString::number(s.iPause));
    chbNumberHints->setChecked(s.bNumberHints);
    FillNumberCountries(s.sNumberCountry);
    m_strCurLng = s.sAppLng;
    // A domain set for this run (--sandbox, --host) is shown, not edited.
    const QString forRun = ServiceDomainForRun();
    const QString domain = forRun.isEmpty() ? s.sServiceDomain : forRun;
    // The placeholder is no address: the field stays empty and shows its hint,
    // as the notice above it says none is set. Saved empty, it is stored again.
    edServiceDomain->setText(
        domain.compare(kPlaceholderServiceDomain, Qt::CaseInsensitive) == 0 ? QString() : domain);
    edServiceDomain->setEnabled(forRun.isEmpty());
}

void TwndSettings::FillNumberCountries(const QString& chosen) {
    const QHash<QString, QString> names = CountryNamesIn(Settings().sAppLng);
    const auto nameOf = [&](const QString& code) { return names.value(code, RegionName(code)); };
    QList<std::pair<QString, QString>> countries; // name, code
    for (int t = 1; t <= int(QLocale::LastTerritory); ++t) {
        const QString code = QLocale::territoryToCode(QLocale::Territory(t));
        if (code.size() == 2)
            countries.append({nameOf(code), code});
    }
    // In the order a reader of the interface's language expects.
    const QCollator collator(QLocale(QtLanguageCode(Settings().sAppLng)));
    std::sort(countries.begin(), countries.end(),
              [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    cmbNumberCountry->clear();
    cmbNumberCountry->addItem(
        FormatLangText(LangString(QStringLiteral("settings"), QStringLiteral("NumberCountryAuto"),
                                  QStringLiteral("Automatic (%s)")),
                       {nameOf(AutomaticNumberRegion())}),
        QString());
    for (const auto& [name, code] : countries)
        cmbNumberCountry->addItem(name, code);
    cmbNumberCountry->setCurrentIndex(
        std::max(0, cmbNumberCountry->findData(chosen.toUpper(), Qt::UserRole, Qt::MatchExactly)));
    cmbNumberCountry->setEnabled(chbNumberHints->isChecked());
}

void TwndSettings::SetInfoHints() {
    for (const TInfoHint& info : kInfoHints) {
        QString hint = Msg(info.key, info.hint);
        hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        findChild<QLabel*>(QString::fromLatin1(info.image))->setToolTip(hint);
    }
    QString hint =
        Program("imgIServiceDomainHint", "The domain of your SMS service provider,<CRLF>as "
                                         "the provider gives it: sms.example.com.");
    hint.replace(QStringLiteral("<CRLF>"), QStringLiteral("\n"));
    hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    findChild<QLabel*>(QStringLiteral("imgIServiceDomain"))->setToolTip(hint);
}

void TwndSettings::UpdateServiceNotice() {
    // Follows the field as the user types: a real domain there is enough.
    const QString typed = NormalizeServiceDomain(edServiceDomain->text());
    const bool set =
        !edServiceDomain->isEnabled() ||
        (!typed.isEmpty() && typed.compare(kPlaceholderServiceDomain, Qt::CaseInsensitive) != 0);
    // Once shown, the notice keeps its room: Save stays under the pointer.
    if (!set) {
        QSizePolicy keep = pnlServiceNotSet->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        pnlServiceNotSet->setSizePolicy(keep);
    }
    pnlServiceNotSet->setVisible(!set);
    // Signing up needs the service.
    lbLink->setEnabled(set);
    lbUseSandbox->setVisible(BuiltInSandboxOffered());
}

void TwndSettings::UpdatePasswordNotice() {
    const bool show = m_passwordNotice && chbSavePassword->isChecked();
    if (lbPasswordInFile->isHidden() != show)
        return;
    lbPasswordInFile->setVisible(show);
    adjustSize();
}

void TwndSettings::UseBuiltInSandbox() {
    if (!StartBuiltInSandboxNow())
        return;
    // The sandbox run has its own settings, the demo account among them.
    LoadFromSettings();
    UpdateServiceNotice();
    edUname->setFocus();
}

void TwndSettings::FillLists() {
    // Each language in its own words; the file name is what is stored.
    for (const QString& language : AvailableLanguages()) {
        cmbLanguage->addItem(LanguageDisplayName(language), language);
        if (language.compare(m_strCurLng, Qt::CaseInsensitive) == 0)
            cmbLanguage->setCurrentIndex(cmbLanguage->count() - 1);
    }

    cmbTimeZone->addItems(TimeZones.Caption);
    m_IItemIndex = int(TimeZones.ID.indexOf(TimeZones.UserZone));
    cmbTimeZone->setCurrentIndex(m_IItemIndex);

    const QSignalBlocker quiet(cmbCurrency);
    // Code and sign ("USD $"); the sign alone is what the program shows.
    for (const TCurrency& currency : kCurrencies) {
        const QString code = QString::fromLatin1(currency.code);
        const QString sign =
            LangString(QStringLiteral("Currency"), code, QString::fromUtf16(currency.sign));
        cmbCurrency->addItem(code + u' ' + sign, sign);
    }
    SelectCurrencySign();
}

void TwndSettings::SelectCurrencySign() {
    const QSignalBlocker quiet(cmbCurrency);
    cmbCurrency->setCurrentIndex(cmbCurrency->findData(CurrencySign));
    lbNotifCurr->setText(cmbCurrency->currentData().toString());
}

void TwndSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Signing up needs the service: not while its address is unknown.
    if (Settings().bNewUser && edUname->text().isEmpty() && edPwd->text().isEmpty() &&
        ServiceAddressSet())
        ttReg->start();
}

void TwndSettings::keyPressEvent(QKeyEvent* event) {
    // Esc is "Cancel", which ends the dialog as confirmed.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TwndSettings::done(int result) {
    // While the service has a change to answer, closing waits for it: the
    // answer still has to be shown, and once Save stored the settings the
    // dialog ends as saved, so the caller applies them.
    if (m_busyState->busy()) {
        m_closeAsked = m_saved ? int(QDialog::Accepted) : result;
        return;
    }
    ttReg->stop();
    QDialog::done(m_saved ? int(QDialog::Accepted) : result);
}

void TwndSettings::UpdateAdditionalCaption() {
    const QString caption =
        (grAdditional->isHidden() ? QStringLiteral("[+] ") : QStringLiteral("[-] ")) +
        Text("lbAdditional", "Additional");
    if (lbAdditional->text() != caption)
        lbAdditional->setText(caption);
}

void TwndSettings::ToggleAdditional() {
    grAdditional->setVisible(grAdditional->isHidden());
    UpdateAdditionalCaption();
    adjustSize();
    if (const QScreen* screen = this->screen())
        move(x(), screen->availableGeometry().center().y() - frameGeometry().height() / 2);
}

void TwndSettings::SetBusy(bool busy) {
    m_busyState->Set(busy);
}

// "Failed to set ... (<code>:<text>)" with the service's own code and message;
// a failed transfer brings no text of the service, so the program's own text
// for the code stands in.
void TwndSettings::ChangeFailed(const QString& what, int code, const QString& serviceText) {
    QMessageBox::warning(this, GetWinTitle(),
                         what + QStringLiteral(" (") + QString::number(code) + u':' +
                             FailureText(code, serviceText) + u')');
}

namespace {

// A change answer that is not "true": the service's error as it sent it (code
// 0 included), or, for "successful": false, a refusal without a reason.
std::pair<int, QString> ChangeRefusal(const TResult<bool>& result) {
    if (result.ok)
        return {kRefusedNoCode, {}};
    return {result.code, result.serviceText};
}

} // namespace

void TwndSettings::callSetCurrency(int index) {
    const QString chosen = cmbCurrency->itemData(index).toString();
    lbNotifCurr->setText(chosen);
    const QString login = edUname->text().trimmed();
    const QString password = edPwd->text();
    if (index < 0 || login.isEmpty() || password.isEmpty() || chosen.isEmpty()) {
        // Nothing is applied, so the list goes back to the account's currency.
        SelectCurrencySign();
        return;
    }
    const QString previousSign = CurrencySign;
    SetBusy(true);
    // The key cache knows whose keys it holds: another login or password asks
    // the service, the same one asks nobody, here and in the window after Save.
    TServiceSession(login, password)
        .Call<bool>(this, SetCurrencyAction(QString::fromLatin1(kCurrencies[index].code)),
                    [this, previousSign](const TResult<bool>& result) {
                        respSetCurrency(result, previousSign);
                    });
    CurrencySign = chosen;
    lbNotifCurr->setText(CurrencySign);
}

// A close asked for while an answer was due happens once the answer is shown.
void TwndSettings::CloseIfAsked() {
    if (const std::optional<int> asked = std::exchange(m_closeAsked, std::nullopt))
        done(*asked);
}

void TwndSettings::respSetCurrency(const TResult<bool>& result, const QString& previousSign) {
    SetBusy(false);
    const auto closeIfAsked = qScopeGuard([this] { CloseIfAsked(); });
    if (result.ok && result.value)
        return;
    // The service kept its currency: show the sign it still has.
    CurrencySign = previousSign;
    SelectCurrencySign();
    const auto [code, text] = ChangeRefusal(result);
    ChangeFailed(Msg("ErrSetCurrencyErr", "Failed to set currency."), code, text);
}

void TwndSettings::Save() {
    edUname->setText(edUname->text().trimmed());
    if (edUname->text().isEmpty() || edPwd->text().isEmpty())
        return;
    // Both numbers are checked before anything is stored, so a wrong one
    // leaves the settings as they were.
    const std::tuple<QLineEdit*, const char*, int, int> numbers[] = {
        {edTime, "lbTime", 1, 120},
        {edNotification, "chbNotification", 1, 99999},
    };
    for (const auto& [edit, caption, low, high] : numbers) {
        if (WholeNumber(edit, low, high))
            continue;
        QString name =
            findChild<QWidget*>(QString::fromLatin1(caption))->property("text").toString();
        if (name.endsWith(u':'))
            name.chop(1);
        QMessageBox::warning(this, GetWinTitle(),
                             Msg("ErrWholeNumber", "\"%1\" must be a whole number from %2 "
                                                   "to %3.")
                                 .arg(name)
                                 .arg(low)
                                 .arg(high));
        if (edit->isVisible()) {
            edit->setFocus();
            edit->selectAll();
        }
        return;
    }

    QString domain = ServiceDomainForRun().isEmpty() ? Settings().sServiceDomain : QString();
    if (edServiceDomain->isEnabled()) {
        // An emptied field goes back to the placeholder, which the dialog reports.
        domain = edServiceDomain->text().trimmed().isEmpty()
                     ? kPlaceholderServiceDomain
                     : NormalizeServiceDomain(edServiceDomain->text());
        if (domain.isEmpty()) {
            QMessageBox::warning(this, GetWinTitle(),
                                 Program("ErrServiceDomain",
                                         "\"%1\" is not a service address. Enter the domain "
                                         "your provider gives, such as sms.example.com.")
                                     .arg(edServiceDomain->text().trimmed()));
            if (!grAdditional->isVisible())
                ToggleAdditional();
            edServiceDomain->setFocus();
            edServiceDomain->selectAll();
            return;
        }
    }

    TSettings& s = Settings();
    if (!domain.isEmpty())
        s.sServiceDomain = domain;
    s.sName = edUname->text();
    s.sPassword = edPwd->text();
    s.bSavePassword = chbSavePassword->isChecked();
    // Saved with the notice in view: the user knows, and it is not shown again.
    if (!lbPasswordInFile->isHidden())
        s.bPasswordFileTold = true;
    s.bAutoStart = chbAutoStart->isChecked();
    s.bSavePhones = chbSavePhones->isChecked();
    s.bAckBeforeSending = chbAcknowledgement->isChecked();
    s.bMinimize2Tray = chbTray->isChecked();
    s.bAutoOpenReport = chbAutoOpenReport->isChecked();
    s.bDeliveryNotice = chbDeliveryNotice->isChecked();
    s.bCheckNewVersion = chbNewVersion->isChecked();
    s.bNotificationBalance = chbNotification->isChecked();
    s.bNumberHints = chbNumberHints->isChecked();
    s.sNumberCountry = cmbNumberCountry->currentData().toString();
    s.iNotificationBalance = *WholeNumber(edNotification, 1, 99999);
    s.sAppLng = m_strCurLng;
    s.iPause = *WholeNumber(edTime, 1, 120);
    s.iPro = rdbLite->isChecked() ? 1 : 0;
    m_saved = true;
    if (!s.SaveSettings(TSettings::TSaveKind::UserConfirmed))
        QMessageBox::warning(this, GetWinTitle(),
                             Msg("ErrSaveSettings", "The settings could not be written. "
                                                    "They apply until the program ends."));

    const int zone = cmbTimeZone->currentIndex();
    if (zone >= 0 && zone != m_IItemIndex && zone < TimeZones.ID.size()) {
        callSetTimeZone(zone);
        return;
    }
    accept();
}

// The dialog closes once the service has answered; a refused change keeps the
// account's zone selected and recorded, so nothing claims a zone it lacks.
void TwndSettings::callSetTimeZone(int zone) {
    const TSettings& s = Settings();
    const QString zoneId = TimeZones.ID.at(zone);
    SetBusy(true);
    TServiceSession(s.sName, s.sPassword)
        .Call<bool>(this, SetTimeZoneAction(zoneId), [this, zoneId](const TResult<bool>& result) {
            respSetTimeZone(result, zoneId);
        });
}

void TwndSettings::respSetTimeZone(const TResult<bool>& result, const QString& zoneId) {
    SetBusy(false);
    if (result.ok && result.value) {
        TimeZones.SetUserZone(zoneId);
        accept();
        return;
    }
    const auto [code, text] = ChangeRefusal(result);
    ZoneChangeFailed(code, text);
}

// Everything else is saved by now and the caller must apply it: the dialog closes
// as saved, with the account's zone as it was.
void TwndSettings::ZoneChangeFailed(int code, const QString& serviceText) {
    cmbTimeZone->setCurrentIndex(m_IItemIndex);
    ChangeFailed(Msg("ErrSetTimeZone", "Failed to set time zone."), code, serviceText);
    accept();
}

void TwndSettings::CreateAccount() {
    bool newUser = Settings().bNewUser;
    QString login, password;
    // The language's file name: its display name ("Русский") means nothing to
    // the members site.
    const bool created =
        ShowSignUp(cmbLanguage->currentData().toString(), newUser, login, password, this);
    Settings().bNewUser = newUser;
    if (!created)
        return;
    edUname->setText(login);
    edPwd->setText(password);
    // A moment for the user to see the new account in the fields.
    QTimer::singleShot(400, this, [this] {
        btOk->setFocus();
        btOk->click();
    });
}
