/*
 * Builds and runs the Lite main window. The constructor creates the controls and the tray,
 * connects the account feed (balance, online books) and the sender (m_send) to their handlers, and
 * loads the stored history and the list of sent messages. Network work is put off until after the
 * first paint. A repeating check timer saves an unsaved sent list and refreshes the balance and
 * books. Other timers debounce the group check and the preview, blink a low balance, and close the
 * window after a switch. The status-line methods all read the shared m_sent state: SaveSentList
 * tells a failure once, and ShowIdleStatus and UpdateNotice choose what the line shows.
 */
#include "shell/wndmain.h"

#include "account/members.h"
#include "account/updatecheck.h"
#include "addressbooks/bookstore.h"
#include "core/afterfirstpaint.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/previewpanel.h"
#include "service/session.h"
#include "shell/about.h"
#include "shell/deliverynotices.h"
#include "shell/errorhelp.h"
#include "shell/maintray.h"
#include "shell/wndmainkit.h"
#include "widgets/busybar.h"
#include "widgets/linklabel.h"
#include "widgets/translateform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>

using namespace wndmain;

// m_startInTray is read only by ShowAtStart. The constructor itself never shows the window.
TwndMain::TwndMain(bool tray, QWidget* parent) : QMainWindow(parent), m_startInTray(tray) {
    setObjectName(QStringLiteral("wndMain"));
    setWindowTitle(WinTitle());
    // The tray decides when the program ends, not the last visible window.
    QApplication::setQuitOnLastWindowClosed(false);
    BuildControls();
    BuildTray();
    // Whenever the sent list's problem text changes, the status line reconsiders its notice.
    m_sent.problemChanged = [this] { UpdateNotice(); };
    m_feed = new TLiteAccountFeed(this);
    connect(m_feed, &TLiteAccountFeed::balanceRead, this, &TwndMain::BalanceRead);
    connect(m_feed, &TLiteAccountFeed::balanceFailed, this, &TwndMain::BalanceFailed);
    connect(m_feed, &TLiteAccountFeed::booksRead, this,
            [this](const TLiteAccountFeed::TBookItems& books) {
                // The answer is kept so that later rebuilds (after a local change) still list the
                // online books. FillBookList keeps the chosen book selected.
                m_onlineBooks = books;
                FillBookList();
            });
    connect(m_feed, &TLiteAccountFeed::booksFailed, this, &TwndMain::BooksFailed);
    m_send = new TLiteSend(m_sent, this);
    connect(m_send, &TLiteSend::priced, this, &TwndMain::PriceAnswered);
    connect(m_send, &TLiteSend::sent, this, &TwndMain::SendDone);
    connect(m_send, &TLiteSend::campaignSent, this, [this](const QString& campaignId) {
        // The delivery notices follow the campaign with the credentials as they are at the moment
        // of sending, under the name m_noticeName holds then.
        m_notices->Follow({Settings().sName, Settings().sPassword}, campaignId, m_noticeName);
    });
    connect(m_send, &TLiteSend::failed, this, &TwndMain::StepFailed);
    // Written at once: a crash later must not lose the record of what was sent.
    connect(m_send, &TLiteSend::recordsAdded, this, [this] {
        SentListChanged();
        UpdateLinks();
    });
    // The stored state is read for the current login. LoadHistory uses it now, and PlaceWindow
    // uses it below.
    const TLiteStored stored = ReadLiteStored(Settings().sName);
    LoadHistory(stored);
    // Told once the window's event loop runs: nothing waits in the constructor.
    if (const QString unread = m_sent.Load(Settings().sName); !unread.isEmpty())
        QTimer::singleShot(0, this,
                           [this, unread] { QMessageBox::warning(this, GetWinTitle(), unread); });
    UpdateLanguage();
    // Every run starts in single-number mode.
    ChangeTo(ttOne);
    // Placed after UpdateLanguage, because adjustSize measures the translated texts.
    PlaceWindow(stored.left, stored.top);
    UpdateLinks();
    // The account's requests (and a password kept in the keyring) wait for the
    // first paint: the window shows without setting up the network.
    RunAfterFirstPaint(this, [this] {
        // The balance and book requests wait until the keyring lookup has finished, so they use
        // the password it supplies.
        Settings().ReadKeyringPassword(this, [this] {
            RefreshBooks();
            RefreshBalance(true, true);
        });
    });
    // iPause is in minutes, and values under 1 become 1. For example, iPause 5 gives 300000 ms,
    // and 0 gives 60000 ms.
    tmCheck->start(std::max(1, Settings().iPause) * 60000);
    CheckNewVersionIfDue(this);
    // Focus goes to the first empty field: sender, then number, then message.
    if (edFrom->currentText().isEmpty())
        edFrom->setFocus();
    else if (edTo->currentText().isEmpty())
        edTo->setFocus();
    else
        edMsg->setFocus();
}

TwndMain::~TwndMain() {
    // Stopped first so that no check runs while the history and the settings are being written.
    tmCheck->stop();
    SaveOnExit();
    Settings().SaveSettings();
}

// --- Controls ----------------------------------------------------------------

void TwndMain::BuildControls() {
    SetupUi(this);
    // Each typed character is judged against the whole current text.
    edMsg->keyAllowed = [this](QChar typed) { return LiteKeyAllowed(edMsg->toPlainText(), typed); };
    QList<QWidget*> inputs;
    // Every control, links included; only the busy bar moves.
    for (QWidget* control : pnlControls->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != prbProgress)
            inputs << control;
    // IsBusy dereferences m_busy, so it must exist from here on. The bar and the other direct
    // children of pnlControls are handed to it together.
    m_busy.emplace(prbProgress, inputs);

    connect(lbOne, &TLinkLabel::clicked, this, [this] { ChangeTo(ttOne); });
    connect(lbGroup, &TLinkLabel::clicked, this, [this] { ChangeTo(ttGroup); });
    connect(lbBook, &TLinkLabel::clicked, this, [this] { ChangeTo(ttBook); });
    connect(edFrom, &QComboBox::editTextChanged, this, &TwndMain::SenderChanged);
    connect(edTo, &QComboBox::editTextChanged, this, &TwndMain::NumberChanged);
    connect(edToGroup, &QPlainTextEdit::textChanged, this, &TwndMain::GroupChanged);
    connect(edToGroup, &TMemo::pasteFinished, this, &TwndMain::GroupChanged);
    connect(edMsg, &QPlainTextEdit::textChanged, this, &TwndMain::MessageChanged);
    // When the preview panel finishes computing, the same handler runs as for a typed message.
    connect(pnlPreview, &TPreviewPanel::computed, this, &TwndMain::MessageChanged);
    connect(cbListBooks, &QComboBox::currentIndexChanged, this, &TwndMain::BookChosen);
    connect(btSend, &QPushButton::clicked, this, &TwndMain::btSendClick);
    connect(pnlStatus, &TStatusLine::helpRequested, this, [this](int code) {
        ShowErrorHelpForCode(this, code);
        // Code -1 also leads to the settings, as it does in EnsureReady when the status line is in
        // alarm.
        if (code == -1)
            OpenSettings();
    });
    // The balance opens the account's payments page.
    connect(pnlStatus, &TStatusLine::noticeClicked, this, [this] {
        TServiceSession(Settings().sName, Settings().sPassword)
            .LoginLink(this, Lang("url", "urlPayParam", "sms/billing/stat/"),
                       [this](const QString& url) { OpenInBrowser(this, QUrl(url), true); });
    });
    connect(lbReport, &TLinkLabel::clicked, this, &TwndMain::OpenReport);
    connect(lbSettings, &TLinkLabel::clicked, this, &TwndMain::OpenSettings);
    connect(lbPhoneBook, &TLinkLabel::clicked, this, &TwndMain::OpenPhoneBook);
    connect(lbExtraClose, &TLinkLabel::clicked, this, &TwndMain::CloseForReal);
    // Key presses in these fields reach eventFilter first, so the shortcuts in HandleKey work
    // while they hold focus.
    for (QWidget* w : std::initializer_list<QWidget*>{edFrom, edTo, edToGroup, cbListBooks, edMsg})
        w->installEventFilter(this);

    tmCheck = new QTimer(this);
    tmCheck->setObjectName(QStringLiteral("tmCheck"));
    connect(tmCheck, &QTimer::timeout, this, [this] {
        // Stopped while the handler runs and restarted at its end with the current iPause, so a
        // changed pause takes effect. Without an account it returns early and stays stopped until
        // OpenSettings starts it again.
        tmCheck->stop();
        if (m_sent.Unsaved())
            SaveSentList();
        if (!HasAccount()) {
            UpdateLinks();
            return;
        }
        RefreshBalance(true, true);
        RefreshBooks();
        callDueRecords();
        tmCheck->start(std::max(1, Settings().iPause) * 60000);
    });
    ttClose = new QTimer(this);
    ttClose->setObjectName(QStringLiteral("ttClose"));
    ttClose->setSingleShot(true);
    ttClose->setInterval(50);
    // Started only by SwitchToPro, which has already set m_switching. closeEvent therefore asks
    // nothing, and the window deletes itself once the close is done.
    connect(ttClose, &QTimer::timeout, this, [this] {
        close();
        deleteLater();
    });
    // The low balance blinks by a timer; the window never waits for it.
    ttBlink = new QTimer(this);
    ttBlink->setInterval(1500);
    connect(ttBlink, &QTimer::timeout, this, [this] {
        // Ticks that come during an error or a non-good tone do nothing, but the timer keeps
        // running.
        if (pnlStatus->tone() != TStatusLine::TTone::Good || pnlStatus->IsAlarm())
            return;
        // Toggles every 1500 ms: bold for 1.5 s, then normal for 1.5 s.
        m_blinkBold = !m_blinkBold;
        pnlStatus->SetEmphasis(m_blinkBold);
    });
    // Typing in a long group restarts this; the check itself runs on a worker.
    ttCheckGroup = new QTimer(this);
    ttCheckGroup->setSingleShot(true);
    ttCheckGroup->setInterval(150);
    connect(ttCheckGroup, &QTimer::timeout, this, &TwndMain::StartGroupCheck);
    m_groupCheck = new TLiteGroupCheck(this);
    connect(
        m_groupCheck, &TLiteGroupCheck::checked, this,
        [this](const std::shared_ptr<const TLiteGroupChecked>& result) { GroupChecked(*result); });
    // Typed on meanwhile: checked again from the text as it is now.
    connect(m_groupCheck, &TLiteGroupCheck::outdated, this, [this] {
        // A running timer will start the check itself when it times out.
        if (!ttCheckGroup->isActive())
            StartGroupCheck();
    });
    // The preview follows the message after a pause in typing.
    ttPreview = new QTimer(this);
    ttPreview->setSingleShot(true);
    ttPreview->setInterval(150);
    connect(ttPreview, &QTimer::timeout, this, &TwndMain::UpdatePreview);
    // Each edit restarts the 150 ms wait, so the preview updates 150 ms after the last keystroke.
    connect(edMsg, &QPlainTextEdit::textChanged, ttPreview, qOverload<>(&QTimer::start));
}

void TwndMain::BuildTray() {
    // The tray's callback opens the About box.
    m_tray = new TMainTray(this, [this] { ShowAbout(); });
    m_tray->ShowProgramIcon();
    // Delivery notices appear in the status line with the good tone.
    m_notices = new TDeliveryNotices(
        m_tray,
        [this](const QString& text) { pnlStatus->ShowNotice(text, TStatusLine::TTone::Good); },
        this);
    // Clicking a notice brings the window back and opens the report.
    connect(m_notices, &TDeliveryNotices::openCampaign, this, [this] {
        m_tray->Restore();
        OpenReport();
    });
}

void TwndMain::ShowAtStart() {
    if (!m_startInTray) {
        show();
        return;
    }
    // Without a tray the window waits minimized: it must stay reachable.
    if (!m_tray->isVisible())
        showMinimized();
}

// --- Start and end -------------------------------------------------------------

void TwndMain::LoadHistory(const TLiteStored& stored) {
    // The signals are blocked so that filling the fields does not run SenderChanged or
    // NumberChanged.
    m_widthPhoneCol = stored.widthPhoneCol;
    {
        const QSignalBlocker blockFrom(edFrom);
        // The newest remembered sender is shown, or an empty text when the memory has none.
        m_senderKept = m_memory->Senders().value(0);
        edFrom->setEditText(m_senderKept);
        ShowSenders();
    }
    // Connected after the first fill, so later changes to the memory refresh the drop-down.
    connect(&*m_memory, &TSendMemory::sendersChanged, this, &TwndMain::ShowSenders);
    const QSignalBlocker blockTo(edTo);
    edTo->addItems(stored.recipients);
    // The history goes into the drop-down, but the number field starts empty.
    edTo->setCurrentIndex(-1);
    edTo->setEditText({});
}

void TwndMain::ShowSenders() {
    const QSignalBlocker block(edFrom);
    // The typed text survives the clear() and refill.
    const QString typed = edFrom->currentText();
    edFrom->clear();
    edFrom->addItems(m_memory->Senders());
    edFrom->setEditText(typed);
}

void TwndMain::SaveOnExit() {
    // A name typed since the last one used is the newest; the names are
    // written once, when the last window of the run goes.
    if (const QString typed = FilterSender(edFrom->currentText().trimmed());
        !typed.isEmpty() && typed != m_senderKept) {
        m_senderKept = typed;
        m_memory->UseSender(typed);
    }
    TLiteToStore kept;
    kept.position = pos();
    kept.savePhones = Settings().bSavePhones;
    kept.current = edTo->currentText();
    // Every number in the drop-down is kept, in its order.
    for (int i = 0; i < edTo->count(); ++i)
        kept.numbers << edTo->itemText(i);
    // Only the first lines matter: the history keeps a few entries.
    for (QTextBlock block = edToGroup->document()->firstBlock();
         block.isValid() && kept.group.size() < 64; block = block.next())
        kept.group << block.text();
    kept.widthPhoneCol = m_widthPhoneCol;
    WriteLiteStored(kept);
    // At exit a failed save shows no box.
    SaveSentList(false);
    // Cleared after the save, so nothing further can mark the list changed.
    m_sent.Clear();
    m_listPhoneBook.clear();
}

bool TwndMain::SaveSentList(bool tell) {
    return SentListTold(m_sent.Save(), tell);
}

bool TwndMain::SentListTold(bool saved, bool tell) {
    // A success forgets the last failure told, so the next failure is told again even if its text
    // is the same.
    if (saved) {
        m_listSaveTold.clear();
        return true;
    }
    // Told once: the saves to come fail alike.
    if (tell && m_sent.Problem() != m_listSaveTold) {
        m_listSaveTold = m_sent.Problem();
        QMessageBox::warning(this, GetWinTitle(), m_sent.Problem());
    }
    return false;
}

void TwndMain::SentListChanged() {
    // The list is marked changed, then saved at once. The unread notice is taken back only after a
    // successful save.
    m_sent.Changed();
    // A list written anew ends the notice that the old file was not read.
    if (SaveSentList() && m_sent.TakeUnread())
        UpdateNotice();
}

TwndReport::TListWrite TwndMain::SentListWrite() {
    const QString login = m_sent.Login();
    QPointer<TwndMain> self(this);
    // The report waits for its worker before it goes, and the list stays
    // with this window while the report is open.
    return [self, login, write = m_sent.Writer()]() -> std::function<void()> {
        const std::optional<TSentListFile> written = write();
        return [self, login, written] {
            if (self && self->m_sent.Login() == login &&
                self->SentListTold(self->m_sent.Saved(written), true) && self->m_sent.TakeUnread())
                self->UpdateNotice();
        };
    };
}

bool TwndMain::SentListSafeToClose() {
    // Closing goes ahead at once when nothing is unsaved or a silent save succeeds. Otherwise the
    // user is asked, with No (stay) as the default.
    if (!m_sent.Unsaved() || SaveSentList(false))
        return true;
    return QMessageBox::warning(
               this, GetWinTitle(),
               m_sent.Problem() + QStringLiteral("\r\n\r\n") + LiteSentListCloseQuestion(),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TwndMain::PlaceWindow(std::optional<int> left, std::optional<int> top) {
    // Sizes the window first, so frameGeometry has its final size.
    adjustSize();
    const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    // Back on the screen it was left on, while that screen is still there.
    if (const QScreen* saved = left && top ? QApplication::screenAt({*left, *top}) : nullptr)
        screen = saved;
    if (screen == nullptr)
        return;
    // LiteWindowPosition fits the frame into the screen's available area using the stored
    // coordinates.
    move(LiteWindowPosition(screen->availableGeometry(), frameGeometry().size(), left, top));
}

void TwndMain::UpdateLanguage() {
    // The setting passes through SelectLanguage and is written back as it comes out.
    QString language = Settings().sAppLng;
    SelectLanguage(language);
    Settings().sAppLng = language;
    TranslateForm(this, kSection);
    // Only named actions are translated. Unnamed ones keep their text.
    for (QAction* action : m_tray->contextMenu()->actions())
        if (!action->objectName().isEmpty())
            action->setText(LangString(kSection, action->objectName(), action->text()));
    // Only a text that is too long carries the hint.
    if (!edMsg->toolTip().isEmpty())
        edMsg->setToolTip(TooLongHint());
    m_tray->setToolTip(Lang("messages", "TrayIconHint", "Click here to send SMS message"));
    pnlPreview->Retranslate();
    imgIFrom->setToolTip(Lang("messages", "imgIFromHint",
                              "The field \"From:\" can contain only numbers (max 14)\r\nor roman "
                              "alphabet letters\r\nand symbols: \"space\", \"minus\" and \"_\" "
                              "(max 11).\r\nSome countries require registration\r\nof the name "
                              "of the sender."));
    imgITo->setToolTip(Lang("messages", "imgIToHint",
                            "The phone number of recipient\r\nmust begin with symbol \"+\"\r\nand "
                            "contain from 10 to 13 numbers.\r\nThe phone numbers must be divided "
                            "by key [Enter]"));
    imgIMsg->setToolTip(
        Lang("messages", "imgIMsgHint",
             "Messages that has been typing in roman alphabet has a limitation\r\nin 160 (1 "
             "segment) & 153 (>1 segment) symbols on segment.\r\nIf a message contains symbols "
             "different from latin-characters\r\nthen 70 and 67 accordingly.\r\nLength of message "
             "can't exceed 7 segmentes"));
    // Last, because the title carries the balance after the translated program name.
    ShowTitle();
}

void TwndMain::ShowAbout() {
    TfAbout about(this);
    about.exec();
}

// --- Keyboard -----------------------------------------------------------------------

bool TwndMain::eventFilter(QObject* watched, QEvent* event) {
    // A shortcut handled by HandleKey is consumed; every other event goes on as usual.
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TwndMain::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event))
        QMainWindow::keyPressEvent(event);
}

bool TwndMain::HandleKey(QKeyEvent* event) {
    // Returns true for every listed shortcut, even when its action is skipped (for example F4
    // while busy), so the key is still consumed.
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_F4) {
        // Not while a send runs: it belongs to the account it started with.
        if (!IsBusy())
            OpenSettings();
    } else if (key == Qt::Key_F1) {
        ShowAbout();
    } else if (ctrl && key == Qt::Key_Q) {
        // Quits as "Close [x]" does, and like it not while a send runs.
        if (!IsBusy())
            CloseForReal();
    } else if (ctrl && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (btSend->isVisible() && btSend->isEnabled() && !IsBusy())
            btSend->click();
    } else if (key == Qt::Key_Escape) {
        // Without bMinimize2Tray, Escape does nothing but is still consumed.
        if (Settings().bMinimize2Tray) {
            if (m_tray->isVisible())
                hide();
            else
                showMinimized();
        }
    } else {
        return false;
    }
    return true;
}

// --- Tray and closing ---------------------------------------------------------

void TwndMain::CloseForReal() {
    m_tray->CloseForReal();
}

void TwndMain::closeEvent(QCloseEvent* event) {
    // A switch to Pro asks nothing: SwitchToPro already checked the list.
    if (m_switching) {
        tmCheck->stop();
    } else if (m_tray->ClosesForReal() && !SentListSafeToClose()) {
        m_tray->KeepOpen();
        event->ignore();
        return;
    }
    // The tray decides whether the window hides or really closes.
    m_tray->WindowClosing(event, m_switching);
}

void TwndMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only non-spontaneous shows check the fields and may open the settings.
    if (event->spontaneous())
        return;
    CheckAllFields();
    // Opening is deferred past the show and checked again then, since the account, the dialog or
    // the visibility may have changed.
    if (!HasAccount() && !m_settingsOpen)
        QTimer::singleShot(0, this, [this] {
            if (!HasAccount() && !m_settingsOpen && isVisible())
                OpenSettings();
        });
}

void TwndMain::changeEvent(QEvent* event) {
    // The constructor's title change arrives before the tray exists.
    if (m_tray)
        m_tray->WindowChanged(event);
    QMainWindow::changeEvent(event);
}

// --- Status line -----------------------------------------------------------------

void TwndMain::ShowIdleStatus() {
    QString notice;
    // A sent-list problem or unread file comes first, then a missing book while in book mode,
    // otherwise the balance.
    if (!m_sent.Problem().isEmpty() || m_sent.Unread())
        notice = LiteSentListNotice(!m_sent.Problem().isEmpty());
    else if (m_bookMissing && m_toType == ttBook)
        notice = FormatLangText(Lang("messages", "LiteBookGone",
                                     "The address book \"%s\" is no longer there. Choose the "
                                     "book to send to."),
                                {m_book.text});
    m_noticeShown = !notice.isEmpty();
    if (notice.isEmpty())
        pnlStatus->ShowNotice(m_feed->Credits(), TStatusLine::TTone::Good);
    else
        pnlStatus->ShowNotice(notice, TStatusLine::TTone::Warning);
}

void TwndMain::UpdateNotice() {
    // Never over an error or a running send.
    if (!IsBusy() && (!pnlStatus->IsAlarm() || m_noticeShown) &&
        pnlStatus->tone() != TStatusLine::TTone::Busy)
        ShowIdleStatus();
}

void TwndMain::ShowCode(int code, const QString& serviceText) {
    // Code 0 means success: the balance returns to the line and the pending phone check is settled
    // once, either at once or when CheckPhoneConfirmation calls back.
    if (code == 0) {
        m_lastErrorCode = 0;
        ShowIdleStatus();
        UpdateLinks();
        if (m_confirmCheckPending) {
            if (!HasAccount() || Settings().bConfirmed)
                m_confirmCheckPending = false;
            else
                CheckPhoneConfirmation(this, [this] { m_confirmCheckPending = false; });
        }
        return;
    }
    m_lastErrorCode = code;
    // An Unchanged code is remembered for EnsureReady and the settings, but the line stays as it
    // is.
    if (ErrorDisplayFor(code) == TErrorDisplay::Unchanged)
        return;
    m_noticeShown = false;
    // Most codes drop the balance from the line until the next answer brings it.
    QString credits = m_feed->Credits();
    // credits goes to LiteStatusText. If it comes back empty, the feed's stored balance is cleared
    // as well.
    pnlStatus->ShowError(code, LiteStatusText(code, serviceText, credits));
    if (credits.isEmpty())
        m_feed->ClearCredits();
    UpdateLinks();
}

void TwndMain::UpdateBlink(bool low) {
    if (low) {
        // Started only when idle, so repeated low readings do not restart the blink phase.
        if (!ttBlink->isActive())
            ttBlink->start();
        return;
    }
    ttBlink->stop();
    m_blinkBold = false;
    pnlStatus->SetEmphasis(false);
}

void TwndMain::UpdateLinks() {
    // The report link shows only with a login and no error code, and is enabled only when there
    // are records and no send is running.
    const bool any = m_sent.List().List_GetCount() > 0;
    lbReport->setVisible(!Settings().sName.isEmpty() && pnlStatus->code() == 0);
    lbReport->setEnabled(any && !IsBusy());
}
