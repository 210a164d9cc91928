#pragma once

#include "addressbooks/phonebook/phonebookrules.h"
#include "core/handback.h"
#include "messaging/literules.h"
#include "messaging/mailingrun.h"
#include "messaging/sendmemory.h"
#include "shell/litesentlists.h"
#include "shell/wndmainui.h"
#include "statistics/reportwindow.h"
#include "statistics/sentlist.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <vector>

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

    // The status line's styles.
    enum TResStyle { rsOK, rsError, rsSending };

    // Shown, or (started with "--tray") hidden in the tray, minimized where
    // the desktop has no tray.
    void ShowAtStart();
    void ChangeTo(TToType type);
    TToType Mode() const { return m_toType; }
    void OpenSettings();
    void OpenPhoneBook();
    void OpenReport();
    void btSendClick();
    // Balance and online books now, as the check timer does.
    void callThreadCheckBalanceAndReaction(bool title, bool status);
    void callGetAddressBookAPI3();
    // Tray "Close" and the "Close [x]" link: ends the program.
    void CloseForReal();
    bool IsBusy() const { return m_busy; }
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
    void LoadHistory();
    // The sender names of the run in the drop-down, the typed name kept.
    void ShowSenders();
    void SaveOnExit();
    void UpdateLanguage();
    void UpdateLinks();
    void UpdateModeLinks();
    void PlaceWindow();
    void ShowAbout();
    void CheckAllFields();
    void SenderChanged();
    void NumberChanged();
    void GroupChanged();
    void StartGroupCheck();
    void MessageChanged();
    // The preview: the recipients as the send will take them (a local book
    // read off the UI thread), then the message for them.
    void UpdatePreviewRecipients();
    void UpdatePreview();
    void Flash(QWidget* field);
    void SetResStyle(TResStyle style);
    void ShowCode(int code, const QString& serviceText = {});
    void ShowStatusText(const QString& text, TResStyle style);
    void StatusClicked();
    void UpdateBlink(bool low);
    void respBalance(const QString& result);
    void respAddressBook(const QByteArray& result);
    // Online books of the last answer, then the local books; or the books the
    // phone book window showed (`shown`). The chosen book stays selected; one
    // that is gone leaves none selected and is told, never replaced by another.
    void FillBookList(const TPhoneBookResult* shown = nullptr);
    void BookChosen(int index);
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
    // The pending send as the mailing run takes it: the short requests.
    TMailingMessage PendingMailing() const;
    TListForSend PendingList() const;
    void callPrice();
    void PriceAnswered(const TOperatorsList& price);
    void callSend();
    void SendFinished(const TMailingOutcome& outcome);
    void callRecords();
    void RecordsFetched(const QStringList& ids, const TLstStatistics2& list);
    void KeepRecordsDue(const QStringList& ids);
    void callDueRecords();
    void DueRecordsFetched(const QStringList& ids, const TLstStatistics2& list);
    // Each entry with the text its number got.
    void AddRecords(const TLstStatistics2& list, const TRecordsDue& sent);
    void StepFailed(TLiteSendStep step, int code, const QString& serviceText,
                    bool mayHaveGone = false);
    void FinishSend();

    // What a send keeps between its requests.
    struct TPending {
        QString sender;
        QStringList phones;
        QStringList personal;
        QString bookId; // an online book, else the phones
        QString message;
        QString price;
        QStringList campaigns;
        // What a list left out before the price.
        TLiteLeftOut left;
        // What the send goes to and left out, told with the price and the cost.
        QString summary;
        TMailingPrint print;
    };

    TMailingRun* m_run = nullptr;
    // Fetches the records left due, beside a send.
    TMailingRun* m_dueRecords = nullptr;
    TSendMemoryHold m_memory;
    QString m_senderKept; // the name last taken from or given to the memory
    TLiteSentLists m_sent;
    QString m_listSaveTold; // told in a box already
    QStringList m_listPhoneBook;
    QStringList m_onlineBooks; // "id:name" lines of the last answer
    // Only the newest request for the online books fills the list.
    TLatestOnly m_books;
    // The book chosen for "by the book": by id once known (an online book keeps
    // it through a rename), else by its shown name and kind.
    QString m_bookId;
    QString m_bookName;
    bool m_bookOnline = false;
    bool m_bookMissing = false;
    bool m_noticeShown = false;
    bool m_bUpdateMemoTo = true;
    QString m_strCredits;
    int iLastErrrorCode = 0;
    bool bWaitChekingConfirm = true;
    bool m_ThreadCheckBalanceAndReactionBTitle = false;
    bool m_ThreadCheckBalanceAndReactionBStatus = false;
    TToType m_toType = ttOne;
    TResStyle m_resStyle = rsOK;
    int m_widthPhoneCol = -1;
    bool m_busy = false;
    bool m_switching = false;
    bool m_startInTray = false;
    bool m_settingsOpen = false;
    bool m_blinkBold = false;
    TPending m_pending;
    bool m_fetchingDue = false;
    // A check that finds the group typed on meanwhile checks it again.
    TLatestOnly m_groupCheck;
    bool m_groupCheckRunning = false;
    // The recipient lines and book rows the preview is of, and the message of
    // the preview shown.
    QStringList m_previewLines;
    QStringList m_previewRows;
    TLatestOnly m_previewRecipients;
    QString m_previewMessage;

    TMainTray* m_tray = nullptr;
    QTimer* tmCheck = nullptr;
    QTimer* ttClose = nullptr;
    QTimer* ttBlink = nullptr;
    QTimer* ttCheckGroup = nullptr;
    QTimer* ttPreview = nullptr;
};
