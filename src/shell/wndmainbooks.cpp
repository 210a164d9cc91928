#include "shell/wndmain.h"

#include "account/registrationdialog.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/phonebook/phonebookwindow.h"
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "messaging/views/hintmemo.h"
#include "service/actions/api3_checkbalance.h"
#include "service/actions/api3_getaddressbook.h"
#include "service/apikeys.h"
#include "service/decoders.h"
#include "service/money.h"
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

void TwndMain::callThreadCheckBalanceAndReaction(bool title, bool status) {
    m_ThreadCheckBalanceAndReactionBTitle = title;
    m_ThreadCheckBalanceAndReactionBStatus = status;
    if (!HasAccount()) {
        Settings().fBallance = -1;
        m_strCredits.clear();
        ShowStatusText({}, rsOK);
        lbWhy->hide();
        UpdateBlink(false);
        setWindowTitle(WinTitle());
        UpdateLinks();
        return;
    }
    int code = 0;
    if (!CallAPI3CheckBalance(
            Settings().sName, Settings().sPassword, this,
            [this](const QString& result) { respBalance(result); }, QString(), code)) {
        m_strCredits.clear();
        setWindowTitle(WinTitle());
        if (status)
            ShowCode(code);
    }
}

void TwndMain::respBalance(const QString& result) {
    TSettings& s = Settings();
    QString amount;
    QString currency;
    const TAnswer answer = ParseBalance(result, amount, currency);
    const TLiteBalance balance = CutLiteBalance(amount);
    if (answer.code != 0 || !balance.ok) {
        m_strCredits.clear();
        setWindowTitle(WinTitle());
        UpdateBlink(false);
        if (m_ThreadCheckBalanceAndReactionBStatus)
            ShowCode(answer.code < 0 || answer.code == kNothingToReport ? answer.code : -304,
                     answer.text);
        return;
    }
    s.fBallance = balance.value;
    const QString sign = LangString(QStringLiteral("Currency"), currency, currency);
    m_strCredits = FormatBalance(balance.value, currency);
    if (m_ThreadCheckBalanceAndReactionBTitle)
        setWindowTitle(WinTitle() + QStringLiteral(" [") + m_strCredits + u']');
    if (m_ThreadCheckBalanceAndReactionBStatus && !m_busy)
        ShowCode(0);
    UpdateBlink(s.bNotificationBalance && s.iNotificationBalance > balance.value);
    if (!currency.isEmpty() && sign.compare(CurrencySign, Qt::CaseInsensitive) != 0)
        CurrencySign = sign;
}

void TwndMain::callGetAddressBookAPI3() {
    const QString login = Settings().sName;
    if (!HasAccount()) {
        m_onlineBooks.clear();
        FillBookList();
        return;
    }
    int code = 0;
    const TLatestOnly::TToken token = m_books.Next();
    if (!CallAPI3GetAddressBook(login, Settings().sPassword, this,
                                TBytesHandler{[this, token](const QByteArray& result) {
                                    // An older answer may come last; it must not bring back older
                                    // books.
                                    if (m_books.IsLatest(token))
                                        respAddressBook(result);
                                }},
                                QString(), code)) {
        FillBookList();
        if (!m_busy)
            ShowCode(code);
    }
}

void TwndMain::respAddressBook(const QByteArray& result) {
    QStringList books;
    const TAnswer answer = ParseAddressBookList(result, books, false);
    if (answer.code != 0) {
        if (!m_busy && ErrorDisplayFor(answer.code) == TErrorDisplay::Error) {
            ShowStatusText(FormatListError(answer.code, answer.text), rsError);
            AttachErrorCode(lbWhy, answer.code);
            AttachErrorCode(lbRes, answer.code);
            lbWhy->show();
            UpdateLinks();
        }
    } else {
        m_onlineBooks = books;
    }
    FillBookList();
}

void TwndMain::FillBookList(const TPhoneBookResult* shown) {
    const QList<std::pair<QString, QString>> online = OnlineBookItems(m_onlineBooks);
    const QStringList local =
        Settings().sName.isEmpty() ? QStringList() : ListLocalBooks(Settings().sName);
    const std::tuple<QString, QVariant, bool> before{
        cbListBooks->currentText(), cbListBooks->currentData(),
        cbListBooks->currentData(kOnlineRole).toBool()};
    const QSignalBlocker block(cbListBooks);
    cbListBooks->clear();
    const auto addOnline = [this](const QString& text, const QString& id) {
        cbListBooks->addItem(text, id);
        cbListBooks->setItemData(cbListBooks->count() - 1, true, kOnlineRole);
    };
    if (!shown) {
        for (const auto& [text, id] : online)
            addOnline(text, id);
        for (const QString& name : local)
            cbListBooks->addItem(name);
    } else {
        // The window's books are newer than the last answer: a book uploaded or
        // renamed there has no id here until the next answer brings it.
        const auto idOf = [&online](const QString& text) {
            for (const auto& [name, id] : online)
                if (name == text)
                    return id;
            return QString();
        };
        for (qsizetype i = 0; i < shown->books.size(); ++i)
            if (shown->booksOnline.at(i))
                addOnline(shown->books.at(i), idOf(shown->books.at(i)));
        // A local book that was uploaded has left the book folder.
        for (qsizetype i = 0; i < shown->books.size(); ++i)
            if (!shown->booksOnline.at(i) && local.contains(shown->books.at(i)))
                cbListBooks->addItem(shown->books.at(i));
    }
    int index = -1;
    if (!m_bookId.isEmpty()) {
        index = cbListBooks->findData(m_bookId);
    } else {
        // A local book may show the text of an online one: the kind tells them apart.
        for (int i = 0; i < cbListBooks->count() && index < 0; ++i)
            if (cbListBooks->itemText(i) == m_bookName &&
                cbListBooks->itemData(i, kOnlineRole).toBool() == m_bookOnline)
                index = i;
    }
    cbListBooks->setCurrentIndex(index);
    // The preview shows the book chosen now, or none.
    const std::tuple<QString, QVariant, bool> now{cbListBooks->currentText(),
                                                  cbListBooks->currentData(),
                                                  cbListBooks->currentData(kOnlineRole).toBool()};
    if (now != before && m_toType == ttBook)
        UpdatePreviewRecipients();
    if (index >= 0) {
        m_bookId = cbListBooks->itemData(index).toString();
        m_bookName = cbListBooks->itemText(index);
        m_bookOnline = cbListBooks->itemData(index, kOnlineRole).toBool();
    }
    const bool missing = index < 0 && !m_bookName.isEmpty();
    if (missing != m_bookMissing) {
        m_bookMissing = missing;
        UpdateNotice();
    }
}

void TwndMain::BookChosen(int index) {
    if (index < 0)
        return;
    m_bookId = cbListBooks->itemData(index).toString();
    m_bookName = cbListBooks->itemText(index);
    m_bookOnline = cbListBooks->itemData(index, kOnlineRole).toBool();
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
    return HasAccount() && !m_switching;
}

bool TwndMain::EnsureReady() {
    if (!EnsureAccount())
        return false;
    if (m_resStyle == rsError && iLastErrrorCode == -1) {
        OpenSettings();
        return false;
    }
    return EnsureConfirmed();
}

bool TwndMain::EnsureConfirmed() {
    if (Settings().bConfirmed || bWaitChekingConfirm)
        return true;
    if (!ShowConfirmPhone(Settings().sName, Settings().sAppLng, this))
        return false;
    Settings().bConfirmed = true;
    return true;
}

void TwndMain::OpenSettings() {
    if (m_settingsOpen || m_switching)
        return;
    TSettings& s = Settings();
    tmCheck->stop();
    const QString oldLogin = s.sName;
    const QString oldDomain = ServiceDomain();
    const QString oldLanguage = s.sAppLng;
    m_settingsOpen = true;
    TwndSettings dialog(this, iLastErrrorCode);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    m_settingsOpen = false;
    if (confirmed) {
        if (s.sName != oldLogin) {
            if (HasAccount()) {
                bWaitChekingConfirm = true;
                s.bConfirmed = false;
            }
            // Each account keeps its own list of sent messages.
            SaveSentList();
            if (const QString unread = m_sent.Load(Settings().sName); !unread.isEmpty())
                QMessageBox::warning(this, GetWinTitle(), unread);
            m_listPhoneBook.clear();
            m_onlineBooks.clear();
            m_bookId.clear();
            m_bookName.clear();
            m_bookMissing = false;
            FillBookList();
            ChangeTo(ttOne);
        }
        // Keys belong to one account on one service.
        if (s.sName != oldLogin || ServiceDomain() != oldDomain) {
            if (HasAccount()) {
                QString publicKey;
                QString privateKey;
                int status = 0;
                // Not forced: the cache knows whose keys it holds and from which
                // address, so keys the settings dialog just fetched are reused.
                GetPublicPrivateKey(s.sName, s.sPassword, publicKey, false, status, privateKey);
            }
        }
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
        if (s.iPro != 1 && HasAccount()) {
            if (SwitchToPro())
                return;
            // Lite stays, and is what starts next time.
            s.iPro = 1;
            s.SaveSettings();
        }
    }
    callThreadCheckBalanceAndReaction(true, true);
    callGetAddressBookAPI3();
    tmCheck->start(std::max(1, s.iPause) * 60000);
}

bool TwndMain::SwitchToPro() {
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
    if (m_toType == ttOne && !edTo->currentText().isEmpty())
        current << edTo->currentText();
    else if (m_toType == ttGroup)
        current = edToGroup->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    tmCheck->stop();
    TfPhoneBook window(current, cbListBooks->currentText(), this);
    if (cbListBooks->currentIndex() >= 0)
        window.m_firstBookOnline = cbListBooks->currentData(kOnlineRole).toBool();
    window.m_strLogin = Settings().sName;
    window.m_strPassword = Settings().sPassword;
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
            const bool online = id != u'0';
            {
                const QSignalBlocker block(cbListBooks);
                cbListBooks->setItemText(chosen, text);
                cbListBooks->setItemData(chosen, online ? QVariant(id) : QVariant());
                cbListBooks->setItemData(chosen, online, kOnlineRole);
            }
            m_bookId = online ? id : QString();
            m_bookName = text;
            m_bookOnline = online;
            if (m_toType == ttBook)
                UpdatePreviewRecipients();
        } else {
            FillBookList();
        }
        callGetAddressBookAPI3();
        return;
    }
    m_listPhoneBook = result.save;
    const QStringList& send = result.send;
    // The window's choice by its shown name; an answer asked for before it
    // closed would bring back the books as they were.
    m_bookId.clear();
    m_bookName = result.bookName;
    m_bookOnline = result.bookOnline;
    m_books.Drop();
    FillBookList(&result);
    if (send.isEmpty()) {
        ChangeTo(ttBook);
    } else if (send.size() == 1) {
        const QString number = RowPhone(send.first());
        if (edTo->findText(number) < 0)
            edTo->insertItem(0, number);
        edTo->setCurrentIndex(edTo->findText(number));
        ChangeTo(ttOne);
    } else {
        m_bUpdateMemoTo = false;
        edToGroup->setPlainText(BookRowPhones(send).join(u'\n'));
        m_bUpdateMemoTo = true;
        ChangeTo(ttGroup);
        GroupChanged();
    }
    if (m_bookMissing && m_toType == ttBook)
        ShowIdleStatus();
    edMsg->setFocus();
    callGetAddressBookAPI3();
}

void TwndMain::OpenReport() {
    if (m_sent.List().List_GetCount() == 0 || m_busy)
        return;
    // Records a failed fetch still owes are asked for again.
    callDueRecords();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tmCheck->stop();
    const TSettings& s = Settings();
    TwndReport window(&m_sent.List(), this);
    window.strLogin = s.sName;
    window.strPassword = s.sPassword;
    window.strLanguage = s.sAppLng;
    window.nPause = s.iPause;
    window.m_strUserTimeZone = s.sTimeZone;
    window.saveList = [this] { return SentListWrite(); };
    connect(&window, &TwndReport::errorHelpRequested, this,
            [&window](int code) { ShowErrorHelpForCode(&window, code); });
    QApplication::restoreOverrideCursor();
    window.Open();
    tmCheck->start(std::max(1, s.iPause) * 60000);
    UpdateLinks();
}
