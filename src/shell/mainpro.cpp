/*
 * The Pro main window: a navigation panel switches embedded views that are created on first use
 * inside a stacked widget, while the window follows the account's balance, the price of one
 * message, the country and the time zones through service calls. Startup defers loading the
 * account until the first paint and the keyring read. OpenSettings compares the old account,
 * domain and language, fetches keys for a new account, and then rebuilds the views or hands over
 * to the Lite window. A timer refreshes the balance every iPause minutes, errors show in a panel
 * with a help link, and the tray decides when the program quits.
 */
#include "shell/mainpro.h"

#include "account/members.h"
#include "account/registrationdialog.h"
#include "account/updatecheck.h"
#include "addressbooks/views/addressbookview.h"
#include "addressbooks/views/exceptionsview.h"
#include "addressbooks/views/phonelistview.h"
#include "core/accountstate.h"
#include "core/countrycodes.h"
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/langtext.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startup.h"
#include "messaging/views/sendsms.h"
#include "messaging/views/templates.h"
#include "service/actions/api3_checkbalance.h"
#include "service/actions/api3_getpricebycountrycode.h"
#include "service/actions/api3_gettimezone.h"
#include "service/actions/api3_gettimezonelist.h"
#include "service/apikeys.h"
#include "service/decoders.h"
#include "service/formpost.h"
#include "service/money.h"
#include "service/records.h"
#include "service/sendtypes.h"
#include "service/session.h"
#include "shell/about.h"
#include "shell/deliverynotices.h"
#include "shell/errorhelp.h"
#include "shell/maintray.h"
#include "shell/mainwindowfactory.h"
#include "shell/navigation.h"
#include "shell/rates.h"
#include "shell/settingsdialog.h"
#include "statistics/statisticsview.h"
#include "widgets/application.h"
#include "widgets/embeddedview.h"
#include "widgets/helpwindow.h"
#include "widgets/linklabel.h"
#include "widgets/translateform.h"
#include "widgets/windowplace.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

namespace {

// The calls of the account the settings hold.
TServiceSession Session() {
    // Built anew on each call, so it uses the login and password the settings hold at that moment.
    return {Settings().sName, Settings().sPassword};
}

} // namespace

namespace {

const QString kSection = QStringLiteral("MainPro");
// The smallest the window gets where its views need no more.
constexpr QSize kMinimumSize(878, 645);
// A balance answer that failed with a code of the service's own (not one of
// the program's negative codes): the status shows this one instead.
constexpr int kNoBalance = -304;

// The send-type catalogue lives as long as the Pro window.
std::unique_ptr<TSendTypeListOwner> g_sendTypes;

// An account needs a login and either a stored password or one in the keyring.
bool HasAccount() {
    const TSettings& s = Settings();
    return !s.sName.isEmpty() && (!s.sPassword.isEmpty() || s.PasswordInKeyring());
}

// nullopt when ReadServiceNumber rejects the trimmed text, so callers leave the balance or price
// unset instead of using zero.
std::optional<double> ReadAmount(const QString& text) {
    bool ok = false;
    const double value = ReadServiceNumber(text.trimmed(), &ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

TfrmMainPro::TfrmMainPro(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMainPro"));
    setWindowTitle(LangText("main", "WinTitle", "Velura SMS"));
    setMinimumSize(kMinimumSize);
    // Created here and reset in the destructor, which ties its lifetime to this window.
    g_sendTypes = std::make_unique<TSendTypeListOwner>();
    // The tray decides when the program ends, not the last visible window.
    QApplication::setQuitOnLastWindowClosed(false);
    BuildControls();
    BuildTray();
    UpdateLanguage();
    // Room for the views' tables: most of the screen, unless the user left
    // the window otherwise.
    KeepWindowPlace(this, QStringLiteral("Pro"), 0.7);
    // The phone confirmation waits until a successful balance answer reaches CheckConfirmation
    // through ShowError and clears this flag.
    m_confirmCheckPending = true;
    CheckNewVersionIfDue(this);
    // The account loads once the window has painted: the first key request
    // then runs while the user already sees the window.
    if (HasAccount()) {
        m_loadAfterFirstPaint = true;
    } else {
        // The settings open before the window paints: they need the icon now.
        m_iconsShown = true;
        ShowIcons();
        OpenSettings();
    }
}

TfrmMainPro::~TfrmMainPro() {
    Settings().SaveSettings();
    // Each created view is deleted; slots never used hold null.
    for (auto& view : m_views)
        delete view;
    g_sendTypes.reset();
}

void TfrmMainPro::BuildControls() {
    SetupUi(this);
    connect(lblBilling2, &TNavEntry::clicked, this,
            [this] { OpenLoginLink("urlPay", "sms/billing/"); });
    connect(lblBilling3, &TNavEntry::clicked, this, [this] { OpenView(vRates, false); });
    connect(lblSendSms, &TNavEntry::clicked, this, [this] { SendSmsByBooks({}, {}); });
    connect(lblTemplates, &TNavEntry::clicked, this, [this] { OpenView(vTemplates, false); });
    connect(lblAddressBook, &TNavEntry::clicked, this, [this] { OpenAddressBookList(); });
    connect(lblSenderIds, &TNavEntry::clicked, this,
            [this] { OpenLoginLink("urlSenders", "sms/senders/"); });
    connect(lblExceptions, &TNavEntry::clicked, this, [this] { OpenView(vExceptions, false); });
    connect(lblStatistics, &TNavEntry::clicked, this, [this] { OpenView(vStatistics, true); });
    connect(lblSettings2, &TNavEntry::clicked, this, &TfrmMainPro::OpenSettings);
    connect(lblAbout, &TNavEntry::clicked, this, &TfrmMainPro::ShowAbout);
    connect(lblQuit, &TNavEntry::clicked, this, &TfrmMainPro::CloseFromTray);
    connect(lblGetHelpOnFB, &TLinkLabel::clicked, this, [this] {
        OpenInBrowser(
            this, QUrl(LangText("url", "gethelponfacebook", "https://www.facebook.com/velurasms")));
    });
    connect(lbWhy, &TLinkLabel::clicked, this, [this] { ShowErrorHelp(this, lbWhy); });

    ttStart = new QTimer(this);
    ttStart->setSingleShot(true);
    // The send view opens 50 ms after the first non-spontaneous show or after a change of
    // settings.
    ttStart->setInterval(50);
    // As the "Send sms" entry, but books waiting to be checked again after a
    // change of settings stay preset.
    connect(ttStart, &QTimer::timeout, this, [this] { OpenView(vSendSms, true); });
    tmCheck = new QTimer(this);
    // Started for iPause minutes after each balance answer; each timeout asks for the balance
    // again without clearing the account's data.
    connect(tmCheck, &QTimer::timeout, this, [this] { GetAccountInfo(false); });
    ttOpenSettings = new QTimer(this);
    ttOpenSettings->setSingleShot(true);
    // After a failed key fetch, the settings open again one second after the error is shown.
    ttOpenSettings->setInterval(1000);
    connect(ttOpenSettings, &QTimer::timeout, this, &TfrmMainPro::OpenSettings);

    auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &TfrmMainPro::ShowAbout);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &TfrmMainPro::CloseFromTray);
}

void TfrmMainPro::BuildTray() {
    m_tray = new TMainTray(this, [this] { ShowAbout(); });
    m_notices = new TDeliveryNotices(
        m_tray, [this](const QString& text) { ShowErrorPanel(text, 0); }, this);
    connect(m_notices, &TDeliveryNotices::openCampaign, this, [this](const QString& id) {
        m_tray->Restore();
        OpenView(vStatistics, true);
        // The statistics view is created if needed and shown before the campaign is selected in
        // it.
        static_cast<TfrmStatistics*>(View(vStatistics))->ShowCampaign(id);
    });
}

void TfrmMainPro::ShowIcons() {
    // Decoded once the window has painted, so the images do not delay its start.
    m_tray->ShowProgramIcon();
}

void TfrmMainPro::UpdateLanguage() {
    SelectLanguage(Settings().sAppLng);
    TranslateForm(this, kSection);
    TranslateForm(m_tray->contextMenu(), kSection);
    THelpWindow::UpdateLanguage();
    // No application display name is set: Qt would append it to every window
    // title ("Velura SMS [100 $] — Velura SMS"); titles are complete as set.
    m_tray->setToolTip(LangText("messages", "TrayIconHint", "Click here to send SMS message"));
}

TEmbeddedView* TfrmMainPro::View(TView view) {
    // Views are built lazily and cached per slot; later calls return the same widget until it is
    // deleted.
    if (m_views[view])
        return m_views[view];
    TEmbeddedView* created = nullptr;
    switch (view) {
    case vRates:
        created = new TfrmRates(pnlForFrames);
        break;
    case vSendSms: {
        auto* send = new TfrmSendSMS(pnlForFrames);
        send->m_showErrorHelp = [](QWidget* owner, int code) { ShowErrorHelpForCode(owner, code); };
        connect(send, &TfrmSendSMS::NeedAccountInfo, this, [this] { GetAccountInfo(false); });
        connect(send, &TfrmSendSMS::NeedAccountSettings, this, &TfrmMainPro::OpenSettings);
        connect(send, &TfrmSendSMS::campaignsSent, this,
                [this](const QStringList& ids, const QStringList& names) {
                    // Each campaign is followed for delivery notices; names.value gives an empty
                    // name when the two lists differ in length.
                    for (qsizetype i = 0; i < ids.size(); ++i)
                        m_notices->Follow(Session(), ids.at(i), names.value(i));
                });
        created = send;
        break;
    }
    case vTemplates: {
        auto* templates = new TfrmTemplateSms(pnlForFrames);
        connect(templates, &TfrmTemplateSms::SendByTemplate, this, &TfrmMainPro::SendSmsByTemplate);
        created = templates;
        break;
    }
    case vAddressBook: {
        auto* books = new TfrmAddressBook(pnlForFrames);
        connect(books, &TfrmAddressBook::openPhoneList, this, &TfrmMainPro::ShowPhoneList);
        connect(books, &TfrmAddressBook::sendToBooks, this, &TfrmMainPro::SendSmsByBooks);
        connect(books, &TfrmAddressBook::helpRequested, this,
                [this](int code) { ShowErrorHelpForCode(this, code); });
        created = books;
        break;
    }
    case vPhoneList: {
        auto* phones = new TfrmPhoneList(pnlForFrames);
        connect(phones, &TfrmPhoneList::sendToPhones, this, &TfrmMainPro::SendSmsByPhones);
        connect(phones, &TfrmPhoneList::returnToBookList, this, [this] { OpenAddressBookList(); });
        connect(phones, &TfrmPhoneList::helpRequested, this,
                [this](int code) { ShowErrorHelpForCode(this, code); });
        created = phones;
        break;
    }
    case vExceptions: {
        auto* exceptions = new TfrmExceptions(pnlForFrames);
        connect(exceptions, &TfrmExceptions::helpRequested, this,
                [this](int code) { ShowErrorHelpForCode(this, code); });
        created = exceptions;
        break;
    }
    case vStatistics: {
        auto* statistics = new TfrmStatistics(pnlForFrames);
        connect(statistics, &TfrmStatistics::helpRequested, this,
                [this](int code) { ShowErrorHelpForCode(this, code); });
        created = statistics;
        break;
    }
    case vCount:
        break;
    }
    pnlForFrames->addWidget(created);
    m_views[view] = created;
    return created;
}

void TfrmMainPro::OpenView(TView view, bool always) {
    TEmbeddedView* target = View(view);
    // The view gets the account's credentials on every open, so a changed login also reaches views
    // already built.
    target->m_strLogin = Settings().sName;
    target->m_strPassword = Settings().sPassword;
    // Without always, choosing the view that is already current and visible does nothing but
    // refresh the navigation.
    if (always || pnlForFrames->currentWidget() != target || !target->isVisible()) {
        // Leaving the books for another view offers to upload the local ones.
        QWidget* current = pnlForFrames->currentWidget();
        // Example: moving from the phone list to statistics calls CheckSynchr, while moving from
        // the book list to the phone list does not.
        if (view != vAddressBook && view != vPhoneList && m_views[vAddressBook] &&
            (current == m_views[vAddressBook] || current == m_views[vPhoneList]))
            static_cast<TfrmAddressBook*>(m_views[vAddressBook].data())->CheckSynchr();
        ConfirmBeforeSwitch();
        pnlForFrames->setCurrentWidget(target);
        target->Start();
    }
    UpdateNavigation();
}

// Skipped while m_confirmCheckPending is set, so the user is not asked before the first balance
// answer.
void TfrmMainPro::ConfirmBeforeSwitch() {
    // An unconfirmed phone is confirmed before the user moves on; declining
    // still shows the chosen view.
    if (!Settings().bConfirmed && !m_confirmCheckPending && HasAccount() &&
        ShowConfirmPhone(Settings().sName, Settings().sAppLng, this))
        Settings().bConfirmed = true;
}

void TfrmMainPro::UpdateNavigation() {
    QWidget* current = pnlForFrames->currentWidget();
    const auto is = [&](TView v) { return m_views[v] && current == m_views[v]; };
    // Later rows win when several apply.
    const std::pair<TNavEntry*, bool> marks[] = {
        {lblSendSms, is(vSendSms)},
        {lblExceptions, is(vExceptions)},
        {lblAddressBook, is(vAddressBook) || is(vPhoneList)},
        {lblTemplates, is(vTemplates)},
        {lblStatistics, is(vStatistics)},
        {lblSettings2, m_settingsOpen},
        {lblBilling3, is(vRates)},
    };
    // Example: with the settings dialog open over the rates view, lblBilling3 is marked because it
    // comes later.
    TNavEntry* marked = nullptr;
    for (const auto& [entry, on] : marks)
        if (on)
            marked = entry;
    // Every entry is set, so at most one is marked and the rest are cleared.
    for (TNavEntry* entry :
         {lblBilling2, lblBilling3, lblSendSms, lblTemplates, lblAddressBook, lblSenderIds,
          lblExceptions, lblStatistics, lblSettings2, lblAbout, lblQuit})
        entry->SetMarked(entry == marked);
}

void TfrmMainPro::SendSmsByBooks(const QStringList& sBooks, const QStringList& sNames) {
    static_cast<TfrmSendSMS*>(View(vSendSms))->PresetBooks(sBooks, sNames);
    // With always set, a send view that is already visible still restarts and takes the preset
    // books.
    OpenView(vSendSms, true);
}

void TfrmMainPro::SendSmsByTemplate(const QString& sText) {
    static_cast<TfrmSendSMS*>(View(vSendSms))->PresetText(sText);
    // Not forced: when the send view is already current, the text is only preset.
    OpenView(vSendSms, false);
}

void TfrmMainPro::SendSmsByPhones(const QString& sPhones) {
    static_cast<TfrmSendSMS*>(View(vSendSms))->PresetPhones(sPhones);
    OpenView(vSendSms, false);
}

void TfrmMainPro::ShowPhoneList(const QString& sBookID, const QString& sBookName) {
    static_cast<TfrmPhoneList*>(View(vPhoneList))->ShowBook(sBookID, sBookName);
    OpenView(vPhoneList, false);
}

void TfrmMainPro::OpenAddressBookList() {
    OpenView(vAddressBook, true);
}

void TfrmMainPro::OpenLoginLink(const QString& key, const QString& def) {
    // The browser opens only when the service returns the login link URL.
    Session().LoginLink(this, LangString(QStringLiteral("url"), key, def),
                        [this](const QString& url) { OpenInBrowser(this, QUrl(url), true); });
}

void TfrmMainPro::ShowAbout() {
    TfAbout about(this);
    about.exec();
}

void TfrmMainPro::CloseFromTray() {
    m_tray->CloseForReal();
}

void TfrmMainPro::SwitchToLite() {
    m_settingsOpen = false;
    // m_switchingToLite is set before close() so that closeEvent treats this close as a hand-over.
    SetMainWindow(CreateMainWindow(1, false));
    // Closed as by the tray's "Close", but the program goes on in the other
    // window; this one stays hidden until the program ends.
    m_switchingToLite = true;
    close();
}

void TfrmMainPro::closeEvent(QCloseEvent* event) {
    // Hidden for good: nothing more is loaded into it.
    if (m_switchingToLite) {
        // Stopping the timers keeps the hidden window from refreshing the balance or opening the
        // send view.
        tmCheck->stop();
        ttStart->stop();
    }
    // The tray decides what the close does; m_switchingToLite tells it this close is a hand-over.
    m_tray->WindowClosing(event, m_switchingToLite);
}

void TfrmMainPro::showEvent(QShowEvent* event) {
    m_shown = true;
    QMainWindow::showEvent(event);
    // A spontaneous show, such as one from the system, neither unfolds the groups nor starts the
    // first view.
    if (event->spontaneous())
        return;
    for (TNavGroup* group : {pnlBilling, pnlMenu, pnlSettings, pnlProgram})
        group->SetFolded(false);
    // While the account waits for the first paint, the keyring callback starts ttStart instead.
    if (!pnlForFrames->currentWidget() && !m_loadAfterFirstPaint)
        ttStart->start();
}

bool TfrmMainPro::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        const bool handled = QMainWindow::event(event);
        // The views shown so far, in the current language, may need more than
        // the usual smallest size; the window never gets small enough to cut them.
        setMinimumSize(kMinimumSize.expandedTo(layout()->totalMinimumSize()));
        return handled;
    }
    if (event->type() == QEvent::Paint && !m_iconsShown) {
        m_iconsShown = true;
        // Deferred with a zero timer so the paint finishes first; m_iconsShown makes this run only
        // once.
        QTimer::singleShot(0, this, [this] {
            ShowIcons();
            // exchange clears the flag, so the keyring read starts only once.
            if (std::exchange(m_loadAfterFirstPaint, false)) {
                Settings().ReadKeyringPassword(this, [this] {
                    // No account has been shown yet, so nothing is cleared: a
                    // view opened during the read keeps what the user began.
                    lblAccount1_->setText(Settings().sName);
                    // lookup is true, so the first readable balance also triggers the country
                    // lookup.
                    callBalance(true, true, true);
                    if (!pnlForFrames->currentWidget())
                        ttStart->start();
                });
            }
        });
    }
    return QMainWindow::event(event);
}

void TfrmMainPro::changeEvent(QEvent* event) {
    // The constructor's title change arrives before the tray exists.
    if (m_tray)
        m_tray->WindowChanged(event);
    QMainWindow::changeEvent(event);
}

void TfrmMainPro::OpenSettings() {
    // The keys of an account just chosen are on their way: its settings follow.
    if (m_keysPending)
        return;
    const QString oldLogin = Settings().sName;
    const QString oldDomain = ServiceDomain();
    const QString oldLanguage = Settings().sAppLng;
    m_settingsOpen = true;
    UpdateNavigation();
    // The dialog gets the last error code only while the error panel is visible, and 0 otherwise.
    TwndSettings dialog(this, pnlError->isHidden() ? 0 : m_lastErrorCode);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    m_settingsOpen = false;
    if (!confirmed) {
        UpdateNavigation();
        return;
    }
    TSettings& s = Settings();
    // What is being composed outlives the clearing and rebuilding below.
    const bool sameAccount = s.sName == oldLogin && ServiceDomain() == oldDomain;
    auto* send = qobject_cast<TfrmSendSMS*>(m_views[vSendSms].data());
    const std::optional<TfrmSendSMS::TSendDraft> draft =
        send ? std::optional(send->Draft()) : std::nullopt;
    const auto restoreDraft = [this, draft, sameAccount] {
        if (draft)
            static_cast<TfrmSendSMS*>(View(vSendSms))->RestoreDraft(*draft, sameAccount);
    };
    const auto settle = [this, restoreDraft, oldLanguage] {
        TSettings& settings = Settings();
        // A change of letter case alone is not a change of language.
        if (settings.sAppLng.compare(oldLanguage, Qt::CaseInsensitive) != 0) {
            // English first, so texts the new language lacks show in English.
            const QString language = settings.sAppLng;
            settings.sAppLng.clear();
            UpdateLanguage();
            settings.sAppLng = language;
            UpdateLanguage();
            // All views are deleted so that they are built again with the new texts when they next
            // open.
            for (auto& view : m_views)
                delete view;
        }
        ttStart->start();
        if (!settings.sName.isEmpty())
            QDir().mkpath(GetUserDataDir(settings.sName) + QStringLiteral("Book"));
        // iPro 1 with an account hands over to the Lite window, and settle does nothing more.
        if (settings.iPro == 1 && HasAccount()) {
            SwitchToLite();
            return;
        }
        // GetAccountInfo(true) clears the old account's shown data before asking for the balance
        // again.
        GetAccountInfo(true);
        restoreDraft();
        UpdateNavigation();
    };
    if (sameAccount)
        return settle();
    // Keys belong to one account on one service.
    if (HasAccount()) {
        m_confirmCheckPending = true;
        // A new account must confirm its phone again; the pending flag keeps ConfirmBeforeSwitch
        // from asking before the balance check.
        s.bConfirmed = false;
    }
    // A window the user has not seen yet hands over to Lite at once: the Lite
    // window asks for the keys itself, and only one window ever shows.
    if (!m_shown && s.iPro == 1 && HasAccount())
        return settle();
    // The cache holds one account's keys and knows whose, on which service:
    // another account or address asks the service, and keys the settings
    // dialog has just fetched for this one are not asked for again.
    m_keysPending = true;
    // While m_keysPending is set, OpenSettings returns at once until this answer comes.
    FetchKeys(s.sName, s.sPassword, false, this,
              [this, settle, restoreDraft](const TKeysResult& keys) {
                  m_keysPending = false;
                  if (keys.ok)
                      return settle();
                  // On failure the old data is cleared, the draft is kept, the error is shown, and
                  // the settings reopen after a second.
                  ClearAccountData();
                  restoreDraft();
                  ShowError(keys.status);
                  ttOpenSettings->start();
                  UpdateNavigation();
              });
}

void TfrmMainPro::ClearAccountData() {
    // -1 marks both values unknown, and UpdateLeftSms then shows no count.
    Account().SetBalance(-1);
    Account().SetOneSmsCost(-1);
    for (QLabel* value : {lblAccount1_, lblAccount2_, lblAccount4_, lblAccount5_})
        value->clear();
    UpdateLowBalanceNotice(false);
    // Each existing view clears its list; the argument is true only for the send view.
    for (auto& view : m_views)
        if (view)
            view->ClearList(view == m_views[vSendSms]);
}

void TfrmMainPro::GetAccountInfo(bool bNewOrStart) {
    const TSettings& s = Settings();
    // With neither a login nor a password there is nothing to ask, so the data is cleared and no
    // balance call is made.
    if (s.sName.isEmpty() && s.sPassword.isEmpty()) {
        ClearAccountData();
        return;
    }
    if (bNewOrStart)
        ClearAccountData();
    lblAccount1_->setText(s.sName);
    if (bNewOrStart)
        m_confirmCheckPending = true;
    // UpdateLanguage also resets the tray tooltip, which a low-balance notice may have changed.
    UpdateLanguage();
    callBalance(true, true, bNewOrStart);
}

void TfrmMainPro::callBalance(bool title, bool status, bool lookup) {
    // The refresh timer stops here and starts again only once an answer comes.
    tmCheck->stop();
    // title and status say where the answer shows; lookup asks for the country after a readable
    // balance.
    m_balanceToTitle = title;
    m_balanceToStatus = status;
    if (!HasAccount()) {
        ShowError(0);
        setWindowTitle(LangText("main", "WinTitle", "Velura SMS"));
        return;
    }
    if (!ServiceAddressSet()) {
        setWindowTitle(LangText("main", "WinTitle", "Velura SMS"));
        ShowErrorPanel(LangText("Program", "ServiceNotSet",
                                "The service address is not set. Enter it in Settings, under "
                                "More Options."),
                       0);
        return;
    }
    m_countryLookup = lookup;
    Session().Call<TAmount>(this, CheckBalanceAction({}), [this](const TResult<TAmount>& result) {
        // Only a key failure is handled here; every other outcome, whether failed or not, goes to
        // respBalance.
        if (!result.keysFailed)
            return respBalance(result);
        setWindowTitle(LangText("main", "WinTitle", "Velura SMS"));
        ShowError(result.code);
        // Keep refreshing: the next try may find the network back.
        tmCheck->start(Settings().iPause * 60000);
    });
}

void TfrmMainPro::respBalance(const TResult<TAmount>& result) {
    TSettings& s = Settings();
    const QString& amount = result.value.amount;
    const QString& currency = result.value.currency;
    if (!result.ok) {
        if (m_balanceToTitle)
            setWindowTitle(LangText("main", "WinTitle", "Velura SMS"));
        if (m_balanceToStatus)
            ShowError(result.code < 0 || result.code == kNothingToReport ||
                              IsPostFailureCode(result.code)
                          ? result.code
                          : kNoBalance,
                      result.serviceText);
    } else {
        QString joined = amount + u' ' + currency;
        // The time zones are asked for after a successful balance, and only while the list is
        // empty.
        if (TimeZones.ID.isEmpty())
            callTimeZones();
        const QString sign = LangString(QStringLiteral("Currency"), currency, currency);
        std::optional<double> left;
        if (const auto value = ReadAmount(amount)) {
            // Rounded to cents: for example, 12.3467 becomes 1234.67, nearbyint gives 1235, and
            // the result is 12.35.
            left = std::nearbyint(*value * 100) / 100;
            Account().SetBalance(*left);
            UpdateLeftSms();
            // The title and the panel show the balance alike, as the Lite window does.
            joined = FormatBalance(*left, currency);
            lblAccount2_->setText(joined);
            // The lookup needs the country code table, and the flag clears after asking, so each
            // lookup request asks at most once.
            if (m_countryLookup && QFileInfo::exists(CountryCodesPath())) {
                callCountry();
                m_countryLookup = false;
            }
        }
        if (m_balanceToTitle) {
            setWindowTitle(LangText("main", "WinTitle", "Velura SMS") + QStringLiteral(" [") +
                           joined + u']');
        }
        if (m_balanceToStatus)
            ShowError(0);
        // Example: a threshold of 10 and a balance of 7.5 show the notice; an unreadable balance
        // never does.
        UpdateLowBalanceNotice(s.bNotificationBalance && left && s.iNotificationBalance > *left);
        // CurrencySign changes only when the service named a currency whose sign differs, ignoring
        // case.
        if (!currency.isEmpty() && sign.compare(CurrencySign, Qt::CaseInsensitive) != 0)
            CurrencySign = sign;
    }
    // iPause is in minutes, so 5 gives 300000 ms; the timer is restarted after a failed answer
    // too.
    tmCheck->start(s.iPause * 60000);
}

void TfrmMainPro::UpdateLowBalanceNotice(bool low) {
    // The balance is below the user's threshold: say so where the balance is
    // shown and in the tray, which the user sees while the window is hidden.
    const QString notice =
        low ? LangText("messages", "LowBalance", "Your balance is low. Please add funds.")
            : QString();
    lblLowBalance->setText(notice);
    lblLowBalance->setVisible(low);
    m_tray->setToolTip(LangText("messages", "TrayIconHint", "Click here to send SMS message") +
                       (low ? QStringLiteral("\n") + notice : QString()));
}

void TfrmMainPro::callCountry() {
    StartDetectCountry(this, [this](const QString& answer) { respCountry(answer); });
}

void TfrmMainPro::respCountry(const QString& answer) {
    const QString countryShort = ParseCountry(answer).trimmed();
    // An answer without a country changes nothing and asks for no price.
    if (countryShort.isEmpty())
        return;
    // A country not in the table keeps the name known before.
    QString country = Account().Country();
    const QList<TCountryRow> rows = ReadCountryCodes();
    if (const TCountryRow* row = FindCountry(rows, countryShort))
        country = CountryNameIn(*row, Settings().sAppLng);
    Account().SetCountry(countryShort, country);
    // The price asked for is for the detected country, and its answer fills the price label and
    // the count of messages left.
    Session().Call<TAmount>(this, GetPriceByCountryCodeAction(countryShort, 1),
                            [this](const TResult<TAmount>& result) { respPriceOfOne(result); });
}

void TfrmMainPro::respPriceOfOne(const TResult<TAmount>& result) {
    // A failed price leaves both the label and the stored cost as they were.
    if (!result.ok)
        return;
    lblAccount4_->setText(FormatPrice(result.value));
    // Either decimal separator is understood.
    if (const auto price = ReadAmount(result.value.amount)) {
        Account().SetOneSmsCost(*price);
        UpdateLeftSms();
    }
}

void TfrmMainPro::UpdateLeftSms() {
    const TAccount& account = Account();
    // Both values must be known (not -1) before any count is shown.
    if (account.Balance() < 0 || account.OneSmsCost() < 0)
        return;
    const double left =
        account.OneSmsCost() > 0 ? std::floor(account.Balance() / account.OneSmsCost()) : 0;
    lblAccount5_->setText(QString::number(left, 'f', 0));
}

void TfrmMainPro::callTimeZones() {
    // m_timeZonesPending keeps a second list request from starting while one is on its way.
    if (m_timeZonesPending || !HasAccount())
        return;
    m_timeZonesPending = true;
    Session().Call<TLstTimeZone>(this, GetTimeZoneListAction(),
                                 [this](const TResult<TLstTimeZone>& result) {
                                     if (result.keysFailed)
                                         m_timeZonesPending = false;
                                     else
                                         respTimeZoneList(result);
                                 });
}

void TfrmMainPro::respTimeZoneList(const TResult<TLstTimeZone>& result) {
    const TLstTimeZone& zones = result.value;
    // By offset, then by name.
    std::vector<qsizetype> order(zones.ID.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const qint64 oa = zones.Offset.at(a).toLongLong();
        const qint64 ob = zones.Offset.at(b).toLongLong();
        // Offsets compare as numbers, so "-3600" comes before "0", which comes before "7200".
        return oa != ob ? oa < ob : zones.Name.at(a) < zones.Name.at(b);
    });
    TimeZones.ID.clear();
    TimeZones.Offset.clear();
    TimeZones.Name.clear();
    TimeZones.Caption.clear();
    for (const qsizetype i : order) {
        TimeZones.ID << zones.ID.at(i);
        TimeZones.Offset << zones.Offset.at(i);
        TimeZones.Name << zones.Name.at(i);
        TimeZones.Caption << TimeZoneCaption(zones.Offset.at(i), zones.Name.at(i));
    }
    // An empty list ends here: the flag clears and no user zone is asked for, so a later balance
    // answer asks for the list again.
    m_timeZonesPending = !TimeZones.ID.isEmpty();
    if (!m_timeZonesPending)
        return;
    Session().Call<QString>(this, GetTimeZoneAction(), [this](const TResult<QString>& zone) {
        if (zone.keysFailed)
            m_timeZonesPending = false;
        else
            respTimeZone(zone);
    });
}

void TfrmMainPro::respTimeZone(const TResult<QString>& result) {
    m_timeZonesPending = false;
    if (result.code != 0) {
        // Any non-zero code marks the user's zone with the text Error.
        TimeZones.UserZone = QStringLiteral("Error");
        return;
    }
    if (result.value.trimmed().isEmpty())
        return;
    TimeZones.SetUserZone(result.value);
}

QString TfrmMainPro::TimeZoneCaption(const QString& offsetSeconds, const QString& name) {
    // Hours and minutes come from the absolute value, and the sign from the text: "-19800" gives 5
    // h 30 min, shown as "(GMT -05:30) name".
    const qint64 s = std::llabs(offsetSeconds.trimmed().toLongLong());
    qint64 h = s / 3600;
    qint64 m = s / 60 - 60 * h;
    // The list shows whole and half hours only.
    if (m != 0 && m != 30) {
        if (m <= 15)
            m = 0;
        else if (m <= 45)
            m = 30;
        else {
            m = 0;
            ++h;
        }
    }
    const QChar sign = offsetSeconds.trimmed().startsWith(u'-') ? u'-' : u'+';
    return QStringLiteral("(GMT %1%2:%3) %4")
        .arg(sign)
        .arg(h, 2, 10, QChar(u'0'))
        .arg(m, 2, 10, QChar(u'0'))
        .arg(name);
}

void TfrmMainPro::ShowError(int code, const QString& serviceText) {
    // Success hides the panel and goes on to the phone confirmation; Unchanged only remembers the
    // code and leaves the panel as it is.
    switch (ErrorDisplayFor(code)) {
    case TErrorDisplay::Success:
        pnlError->hide();
        CheckConfirmation();
        return;
    case TErrorDisplay::Unchanged:
        m_lastErrorCode = code;
        return;
    case TErrorDisplay::Error:
        m_lastErrorCode = code;
        ShowErrorPanel(GetErrorText(code, serviceText), code);
        return;
    }
}

void TfrmMainPro::ShowErrorPanel(const QString& text, int code) {
    lbRes->setText(text);
    // The help link shows only for a non-zero code.
    lbWhy->setVisible(code != 0);
    if (code != 0)
        AttachErrorCode(lbWhy, code);
    pnlError->show();
}

void TfrmMainPro::CheckConfirmation() {
    // With no account or an already confirmed phone, the pending flag clears at once; otherwise it
    // clears when CheckPhoneConfirmation's callback runs.
    if (!HasAccount() || Settings().bConfirmed) {
        m_confirmCheckPending = false;
        return;
    }
    CheckPhoneConfirmation(this, [this] { m_confirmCheckPending = false; });
}
