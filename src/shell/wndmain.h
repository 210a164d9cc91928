#pragma once

#include "addressbooks/phonebook/phonebookrules.h"
#include "core/handback.h"
#include "messaging/literules.h"
#include "messaging/sendmemory.h"
#include "shell/liteaccountfeed.h"
#include "shell/litebooklist.h"
#include "shell/litegroupcheck.h"
#include "shell/litehistory.h"
#include "shell/litesend.h"
#include "shell/litesentlists.h"
#include "shell/wndmainui.h"
#include "statistics/reportwindow.h"
#include "statistics/sentlist.h"
#include "widgets/statusline.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TDeliveryNotices;
class TMainTray;
class QTimer;

// The Lite interface: one message to one number, a group of numbers or a
// phone book, the balance in the status line, and links to the settings, the
// phone book window and the report of what was sent. Lives in the tray when
// closed (where the desktop has one).
class TwndMain : public QMainWindow, private TWndMainUi {
    Q_OBJECT
public:
    // tray: started with "--tray", the window stays hidden in the tray.
    explicit TwndMain(bool tray = false, QWidget* parent = nullptr);
    ~TwndMain() override;

    // Shown, or (started with "--tray") hidden in the tray, minimized where
    // the desktop has no tray.
    void ShowAtStart();
    void ChangeTo(TToType type);
    TToType Mode() const { return m_toType; }
    void OpenSettings();
    void OpenPhoneBook();
    void OpenReport();
    void btSendClick();
    // Balance and online books now, as the check timer does: the balance to
    // the title and to the status line, as asked.
    void RefreshBalance(bool title, bool status);
    void RefreshBooks();
    // Tray "Close" and the "Close [x]" link: ends the program.
    void CloseForReal();
    bool IsBusy() const { return m_busy->busy(); }
    // A group check is waiting or running (tests and the benchmark wait for it).
    bool IsCheckingGroup() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildTray();
    bool HandleKey(QKeyEvent* event);
    void LoadHistory(const TLiteStored& stored);
    // The sender names of the run in the drop-down, the typed name kept.
    void ShowSenders();
    void SaveOnExit();
    void UpdateLanguage();
    void UpdateLinks();
    void UpdateModeLinks();
    void PlaceWindow(std::optional<int> left, std::optional<int> top);
    void ShowAbout();
    void CheckAllFields();
    void SenderChanged();
    void NumberChanged();
    void GroupChanged();
    void StartGroupCheck();
    void GroupChecked(const TLiteGroupChecked& result);
    void MessageChanged();
    // The preview: the recipients as the send will take them (a local book
    // read off the UI thread), then the message for them.
    void UpdatePreviewRecipients();
    void UpdatePreview();
    void Flash(QWidget* field);
    void ShowCode(int code, const QString& serviceText = {});
    void UpdateBlink(bool low);
    // The balance in the title, when it is to show there.
    void ShowTitle();
    void BalanceRead(double value);
    void BalanceFailed(int code, const QString& serviceText, bool keysFailed);
    void BooksFailed(int code, const QString& serviceText, bool keysFailed);
    // Online books of the last answer, then the local books; or the books the
    // phone book window showed (`shown`). The chosen book stays selected; one
    // that is gone leaves none selected and is told, never replaced by another.
    void FillBookList(const TPhoneBookResult* shown = nullptr);
    void BookChosen(int index);
    // The book of the drop-down's entry index.
    TLiteBookChoice BookAt(int index) const;
    // The status line when nothing is pending: the balance, or that the list
    // of sent messages is not saved or was not read in full, or that the chosen
    // book is gone while sending by the book.
    void ShowIdleStatus();
    // Shows or takes back a notice, unless the status line tells something else.
    void UpdateNotice();
    bool EnsureAccount();
    bool EnsureConfirmed();
    // An account that signs in and has confirmed its phone, else the settings or
    // the confirmation are opened: false when the user's step must wait.
    bool EnsureReady();
    // Saves the list, and those of accounts left earlier whose saves failed;
    // true when none is left unsaved. A failure is told once (with `tell`),
    // and shown in the status line while it lasts.
    bool SaveSentList(bool tell = true);
    // Tells a failed save as SaveSentList does; `saved` passed on.
    bool SentListTold(bool saved, bool tell);
    void SentListChanged();
    // The report's writing of the list, for its worker thread: the file is
    // written there, the outcome taken here as SentListChanged takes its own.
    TwndReport::TListWrite SentListWrite();
    // Before the window goes: saved, or the user chose to close without it.
    bool SentListSafeToClose();
    // False when the user chose to stay because the list is not saved.
    bool SwitchToPro();

    // The send flow.
    void SetBusy(bool busy);
    void SendToNumbers(const QStringList& lines, const QStringList& bookRows);
    // The pending send goes on unless it went out before and the user says no.
    void SendPending();
    void PriceAnswered(const QString& cost);
    void SendDone(const QString& text);
    void callDueRecords();
    void StepFailed(TLiteSendStep step, int code, const QString& serviceText, const QString& text);
    void FinishSend();

    TLiteSend* m_send = nullptr;
    // The mailing as the send's steps gather it, until the send takes it.
    TLiteMailing m_sending;
    TSendMemoryHold m_memory;
    QString m_senderKept; // the name last taken from or given to the memory
    TLiteSentLists m_sent;
    QString m_listSaveTold; // told in a box already
    QStringList m_listPhoneBook;
    TLiteAccountFeed* m_feed = nullptr;
    TLiteAccountFeed::TBookItems m_onlineBooks; // of the last answer
    TLiteBookChoice m_book;
    bool m_bookMissing = false;
    bool m_noticeShown = false;
    bool m_bUpdateMemoTo = true;
    int m_lastErrorCode = 0;
    bool m_confirmCheckPending = true;
    // Where the balance asked for last is to show.
    bool m_balanceToTitle = false;
    bool m_balanceToStatus = false;
    TToType m_toType = ttOne;
    int m_widthPhoneCol = -1;
    std::optional<TBusyState> m_busy;
    bool m_switching = false;
    bool m_startInTray = false;
    bool m_settingsOpen = false;
    bool m_blinkBold = false;
    TLiteGroupCheck* m_groupCheck = nullptr;
    // The recipient lines and book rows the preview is of, and the message of
    // the preview shown.
    QStringList m_previewLines;
    QStringList m_previewRows;
    TLatestOnly m_previewRecipients;
    QString m_previewMessage;

    TMainTray* m_tray = nullptr;
    TDeliveryNotices* m_notices = nullptr;
    // What the delivery notice calls the mailing going out.
    QString m_noticeName;
    QTimer* tmCheck = nullptr;
    QTimer* ttClose = nullptr;
    QTimer* ttBlink = nullptr;
    QTimer* ttCheckGroup = nullptr;
    QTimer* ttPreview = nullptr;
};
