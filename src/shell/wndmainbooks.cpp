/*
 * Handles the account-facing side of the Lite window: balance and online-book requests and their
 * answers, the drop-down of books, and the settings, phone book and report dialogs. RefreshBalance
 * and RefreshBooks set the feed's session and ask it. The feed answers through BalanceRead,
 * BalanceFailed and BooksFailed, or through the books handler set up in the constructor.
 * FillBookList and BookChosen keep m_book and m_bookMissing in step with the drop-down. The
 * dialogs stop the check timer while they are open and restart it afterwards. OpenSettings may
 * hand the program over to the Pro window through SwitchToPro.
 */
#include "shell/wndmain.h"

#include "account/registrationdialog.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/phonebook/phonebookwindow.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "messaging/views/hintmemo.h"
#include "shell/errorhelp.h"
#include "shell/mainwindowfactory.h"
#include "shell/settingsdialog.h"
#include "shell/wndmainkit.h"
#include "widgets/application.h"
#include "widgets/linklabel.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>

using namespace wndmain;

// --- Balance and online books ---------------------------------------------------

void TwndMain::RefreshBalance(bool title, bool status) {
    // Remembered for the answer, which the handlers read to decide where it shows.
    m_balanceToTitle = title;
    m_balanceToStatus = status;
    // The session is set on every call, so changed credentials are used.
    m_feed->SetSession({Settings().sName, Settings().sPassword});
    m_feed->CheckBalance();
    // Without an account the line, the blink and the title are cleared here.
    if (!HasAccount()) {
        pnlStatus->ShowNotice({}, TStatusLine::TTone::Good);
        UpdateBlink(false);
        setWindowTitle(WinTitle());
        UpdateLinks();
    }
}

void TwndMain::BalanceFailed(int code, const QString& serviceText, bool keysFailed) {
    setWindowTitle(WinTitle());
    // Without keys nothing was asked: the blink stays as the last answer left it.
    if (!keysFailed)
        UpdateBlink(false);
    // The error reaches the status line only when the request asked for it.
    if (m_balanceToStatus)
        ShowCode(code, serviceText);
}

void TwndMain::BalanceRead(double value) {
    const TSettings& s = Settings();
    if (m_balanceToTitle)
        ShowTitle();
    // Not while busy: the send's own status stays.
    if (m_balanceToStatus && !IsBusy())
        ShowCode(0);
    // Blinks when the alert is on and the threshold is above the balance. For example, threshold
    // 10 and balance 7.5 blink; a balance of 10 does not.
    UpdateBlink(s.bNotificationBalance && s.iNotificationBalance > value);
}

void TwndMain::ShowTitle() {
    const QString& credits = m_feed->Credits();
    // For example, a balance "12.50" gives the program title followed by " [12.50]".
    setWindowTitle(credits.isEmpty() ? WinTitle()
                                     : WinTitle() + QStringLiteral(" [") + credits + u']');
}

void TwndMain::RefreshBooks() {
    // Without an account the online books are dropped, and the list holds local books only (none
    // without a login).
    if (!HasAccount()) {
        m_feed->DropBooks();
        m_onlineBooks.clear();
        FillBookList();
        return;
    }
    m_feed->SetSession({Settings().sName, Settings().sPassword});
    m_feed->FetchBooks();
}

void TwndMain::BooksFailed(int code, const QString& serviceText, bool keysFailed) {
    // When the keys fail, the list is rebuilt and the code shown unless a send is running.
    if (keysFailed) {
        FillBookList();
        if (!IsBusy())
            ShowCode(code);
        return;
    }
    // Only codes shown as errors replace the status line, and never during a send.
    if (!IsBusy() && ErrorDisplayFor(code) == TErrorDisplay::Error) {
        pnlStatus->ShowError(code, FormatListError(code, serviceText));
        UpdateLinks();
    }
    FillBookList();
}

void TwndMain::FillBookList(const TPhoneBookResult* shown) {
    const QStringList local =
        Settings().sName.isEmpty() ? QStringList() : ListLocalBooks(Settings().sName);
    const QList<TLiteBookItem> items = LiteBookItems(m_onlineBooks, local, shown);
    // The previous choice is noted to detect whether the chosen book changed.
    const TLiteBookChoice before = BookAt(cbListBooks->currentIndex());
    // Blocked so the rebuild does not run BookChosen.
    const QSignalBlocker block(cbListBooks);
    cbListBooks->clear();
    for (const TLiteBookItem& item : items) {
        // Online entries carry their id and the online flag; local entries carry no data.
        cbListBooks->addItem(item.text, item.online ? QVariant(item.id) : QVariant());
        if (item.online)
            cbListBooks->setItemData(cbListBooks->count() - 1, true, kOnlineRole);
    }
    // FindLiteBook gives the matching entry, or -1 when the book is no longer listed.
    const int index = int(FindLiteBook(items, m_book));
    cbListBooks->setCurrentIndex(index);
    // The preview shows the book chosen now, or none.
    if (BookAt(index) != before && m_toType == ttBook)
        UpdatePreviewRecipients();
    // On -1 the old choice is kept, so a later rebuild can find it again and the notice can name
    // it.
    if (index >= 0)
        m_book = BookAt(index);
    const bool missing = index < 0 && !m_book.text.isEmpty();
    // The notice is updated only when the missing state flips.
    if (missing != m_bookMissing) {
        m_bookMissing = missing;
        UpdateNotice();
    }
}

TLiteBookChoice TwndMain::BookAt(int index) const {
    if (index < 0)
        return {};
    return {cbListBooks->itemData(index).toString(), cbListBooks->itemText(index),
            cbListBooks->itemData(index, kOnlineRole).toBool()};
}

void TwndMain::BookChosen(int index) {
    // A -1 index (an emptied list) leaves the choice unchanged.
    if (index < 0)
        return;
    m_book = BookAt(index);
    if (m_bookMissing) {
        m_bookMissing = false;
        UpdateNotice();
    }
    if (m_toType == ttBook)
        UpdatePreviewRecipients();
}

// --- Settings, phone book, report -------------------------------------------------

bool TwndMain::EnsureAccount() {
    if (!HasAccount())
        OpenSettings();
    // Also false while switching, since the settings may have handed over to Pro.
    return HasAccount() && !m_switching;
}

bool TwndMain::EnsureReady() {
    if (!EnsureAccount())
        return false;
    // An alarm with code -1 sends the user to the settings instead.
    if (pnlStatus->IsAlarm() && m_lastErrorCode == -1) {
        OpenSettings();
        return false;
    }
    return EnsureConfirmed();
}

bool TwndMain::EnsureConfirmed() {
    // While the confirmation check is still pending, sending is allowed.
    if (Settings().bConfirmed || m_confirmCheckPending)
        return true;
    if (!ShowConfirmPhone(Settings().sName, Settings().sAppLng, this))
        return false;
    Settings().bConfirmed = true;
    return true;
}

void TwndMain::OpenSettings() {
    // Guard against re-entry: F4, the help link and showEvent can all call this.
    if (m_settingsOpen || m_switching)
        return;
    TSettings& s = Settings();
    tmCheck->stop();
    const QString oldLogin = s.sName;
    const QString oldLanguage = s.sAppLng;
    m_settingsOpen = true;
    TwndSettings dialog(this, m_lastErrorCode);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    m_settingsOpen = false;
    if (confirmed) {
        // On a new login, the account's list, books and mode are reset.
        if (s.sName != oldLogin) {
            if (HasAccount()) {
                m_confirmCheckPending = true;
                s.bConfirmed = false;
            }
            // Each account keeps its own list of sent messages.
            SaveSentList();
            if (const QString unread = m_sent.Load(Settings().sName); !unread.isEmpty())
                QMessageBox::warning(this, GetWinTitle(), unread);
            m_listPhoneBook.clear();
            m_onlineBooks.clear();
            m_book = {};
            m_bookMissing = false;
            FillBookList();
            ChangeTo(ttOne);
        }
        // Compared ignoring case, so a change of case alone does not retranslate.
        if (s.sAppLng.compare(oldLanguage, Qt::CaseInsensitive) != 0) {
            // English first, so texts the new language lacks show in English.
            const QString language = s.sAppLng;
            s.sAppLng = QStringLiteral("English");
            UpdateLanguage();
            s.sAppLng = language;
            UpdateLanguage();
        }
        if (!s.sName.isEmpty())
            EnsureBookFolder(s.sName);
        UpdateLinks();
        // With an account and iPro other than 1, the Pro window takes over. The return skips the
        // refreshes, since this window is closing.
        if (s.iPro != 1 && HasAccount()) {
            if (SwitchToPro())
                return;
            // Lite stays, and is what starts next time.
            s.iPro = 1;
            s.SaveSettings();
        }
    }
    // A changed account's keys come with these calls: one key request for both.
    RefreshBalance(true, true);
    RefreshBooks();
    tmCheck->start(std::max(1, s.iPause) * 60000);
}

bool TwndMain::SwitchToPro() {
    // If the user chooses to stay over the unsaved list, nothing changes.
    if (!SentListSafeToClose())
        return false;
    m_switching = true;
    tmCheck->stop();
    SetMainWindow(CreateMainWindow(0, false));
    // A real close a moment later, not to the tray; the program goes on in
    // the Pro window.
    ttClose->start();
    return true;
}

void TwndMain::OpenPhoneBook() {
    if (!EnsureReady())
        return;
    QStringList current;
    // The phone book opens on the current numbers: the single number, or the group's non-empty
    // lines.
    if (m_toType == ttOne && !edTo->currentText().isEmpty())
        current << edTo->currentText();
    else if (m_toType == ttGroup)
        current = edToGroup->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    tmCheck->stop();
    TfPhoneBook window(current, cbListBooks->currentText(), this);
    // The online flag is passed only when an entry is selected.
    if (cbListBooks->currentIndex() >= 0)
        window.m_firstBookOnline = cbListBooks->currentData(kOnlineRole).toBool();
    window.m_strLogin = Settings().sName;
    window.m_strPassword = Settings().sPassword;
    // A stored -1 is passed as 0. Only a positive width is taken back.
    window.m_iWidthPhoneCol = std::max(m_widthPhoneCol, 0);
    connect(&window, &TfPhoneBook::errorHelpRequested, this,
            [&window](int code) { ShowErrorHelpForCode(&window, code); });
    window.exec();
    if (window.m_iWidthPhoneCol > 0)
        m_widthPhoneCol = window.m_iWidthPhoneCol;
    tmCheck->start(std::max(1, Settings().iPause) * 60000);
    TPhoneBookResult result;
    if (!window.GetPhoneBook(result)) {
        // Closed without a choice: the book chosen here, which the window was
        // opened on, is followed through a rename or an upload there.
        QString text;
        QString id;
        const int chosen = cbListBooks->currentIndex();
        if (chosen >= 0 && window.FollowedBook(text, id)) {
            // An id of "0" is treated as a local book.
            const bool online = id != u'0';
            {
                // Blocked so the edit does not run BookChosen.
                const QSignalBlocker block(cbListBooks);
                cbListBooks->setItemText(chosen, text);
                cbListBooks->setItemData(chosen, online ? QVariant(id) : QVariant());
                cbListBooks->setItemData(chosen, online, kOnlineRole);
            }
            m_book = {online ? id : QString(), text, online};
            if (m_toType == ttBook)
                UpdatePreviewRecipients();
        } else {
            FillBookList();
        }
        // Asked again so the online list reflects changes made in the window.
        RefreshBooks();
        return;
    }
    m_listPhoneBook = result.save;
    const QStringList& send = result.send;
    // The window's choice by its shown name; an answer asked for before it
    // closed would bring back the books as they were.
    m_book = {{}, result.bookName, result.bookOnline};
    m_feed->DropBooks();
    FillBookList(&result);
    // No rows means book mode; one row goes to the single number, added at the top if new; several
    // rows become the group.
    if (send.isEmpty()) {
        ChangeTo(ttBook);
    } else if (send.size() == 1) {
        const QString number = RowPhone(send.first());
        if (edTo->findText(number) < 0)
            edTo->insertItem(0, number);
        edTo->setCurrentIndex(edTo->findText(number));
        ChangeTo(ttOne);
    } else {
        // m_bUpdateMemoTo is off while the text is set. GroupChanged is then run once, explicitly.
        m_bUpdateMemoTo = false;
        edToGroup->setPlainText(BookRowPhones(send).join(u'\n'));
        m_bUpdateMemoTo = true;
        ChangeTo(ttGroup);
        GroupChanged();
    }
    if (m_bookMissing && m_toType == ttBook)
        ShowIdleStatus();
    edMsg->setFocus();
    RefreshBooks();
}

void TwndMain::OpenReport() {
    // Does nothing when there are no records or a send is running.
    if (m_sent.List().List_GetCount() == 0 || IsBusy())
        return;
    // Records a failed fetch still owes are asked for again.
    callDueRecords();
    // The wait cursor covers only building the window and is restored before it opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tmCheck->stop();
    const TSettings& s = Settings();
    TwndReport window(&m_sent.List(), this);
    window.strLogin = s.sName;
    window.strPassword = s.sPassword;
    window.strLanguage = s.sAppLng;
    window.nPause = s.iPause;
    window.m_strUserTimeZone = s.sTimeZone;
    // The report saves the list through this window's m_sent.
    window.saveList = [this] { return SentListWrite(); };
    connect(&window, &TwndReport::errorHelpRequested, this,
            [&window](int code) { ShowErrorHelpForCode(&window, code); });
    QApplication::restoreOverrideCursor();
    window.Open();
    tmCheck->start(std::max(1, s.iPause) * 60000);
    // The record count may have changed while the report was open.
    UpdateLinks();
}
