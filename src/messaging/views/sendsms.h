#pragma once

#include "core/accountstate.h"
#include "core/handback.h"
#include "messaging/phonerules.h"
#include "messaging/sendmemory.h"
#include "messaging/views/checkprice.h"
#include "messaging/views/sendbooks.h"
#include "messaging/views/sendsmsui.h"
#include "numbering/hints/numberhints.h"
#include "widgets/embeddedview.h"

#include <QPointer>
#include <QStringList>

class QTimer;

// The Pro send view: a mailing composed (sender, text, numbers, local and
// online books, schedule, lifetime, batches, control number), priced in the
// price check dialog and sent one request after the other: one campaign per
// online book, then one group message for all loose numbers.
class TfrmSendSMS : public TEmbeddedView, private TSendSmsUi {
    Q_OBJECT
public:
    explicit TfrmSendSMS(QWidget* parent = nullptr);
    ~TfrmSendSMS() override;

    void Start() override;
    void ClearList(bool bFull) override;

    // The main window's entry points; each preset is used by the next Start.
    // Books to check: online ids ("0" for a local book) and the parallel names
    // (a local book is found by its name).
    void PresetBooks(const QStringList& ids, const QStringList& names);
    // A message text (a template's).
    void PresetText(const QString& text);
    // Numbers, one per line, appended to the typed numbers.
    void PresetPhones(const QString& phones);

    // What the user is composing. The main window keeps it across a change of
    // settings, which clears the view or builds it anew.
    struct TSendDraft {
        QString sender;
        QString message;
        bool addLink = false;
        QStringList numbers;            // typed lines, without the lines naming books
        QStringList bookIds, bookNames; // the checked books, as PresetBooks takes them
    };
    TSendDraft Draft() const;
    // Puts a draft back; its books only for the same account (they are the
    // account's), checked again when the next Start lists them.
    void RestoreDraft(const TSendDraft& draft, bool sameAccount);

    // Help for an error code ("Why?" links), given by the main window.
    TErrorHelp m_showErrorHelp;

    // Whether a mailing is going out.
    bool IsSending() const { return m_sending; }

Q_SIGNALS:
    // A mailing went out: the account's balance changed.
    void NeedAccountInfo();
    // The campaigns a send made, with the name each part has here (a book's,
    // or the count of the loose numbers); also when the send stopped part way.
    void campaignsSent(const QStringList& ids, const QStringList& names);
    // "Why?" on a wrong login: the account settings should open.
    void NeedAccountSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The sender names of the run in the drop-down, the typed name kept.
    void ShowSenders();
    // A name typed since the last one used joins the names as the newest.
    void KeepTypedSender();
    void ReloadBooks();
    void BooksListed(const TAddressBookList& local, const TAddressBookList& online);
    // The numbers preset for the next Start, after those typed.
    void AppendPresetPhones();
    void AddBookRow(const QString& display, const QString& id, bool check);
    void BookToggled(int record, bool checked);
    void ManualInputLeft();
    // The numbers of a file, through the import preview, after those typed.
    void AddNumbersFromFile(const QString& path, int filterIndex);
    void ReloadTemplates();
    void TemplateChosen(int index);
    void SaveTemplate();
    void UpdateCounter();
    void UpdateSendButton();
    // The preview: the recipients as the send will list them (read off the UI
    // thread when they change), then the message for them.
    void UpdatePreviewRecipients();
    void UpdatePreview();
    // Hints on the typed numbers, read off the UI thread when they change;
    // "Write in international form" rewrites the lines they were read from,
    // while the memo still holds that text.
    void UpdateNumberHints();
    void ShowNumberHints(const TNumberTextHints& read);
    void WriteInternational();
    void ScheduleToggled();
    void CheckTimeZone(bool balloon);
    void ControlNumberChanged();
    void AddLinkToggled(bool on);
    void Transliterate();
    void MoveSenderToTop(const QString& from);
    void btnSendClick();
    // Before a mailing that went out already, or whose rest is pending, goes
    // out again: false when the user chose not to send it now.
    bool AskBeforeSending();
    void OpenPriceCheck();
    void SendRest();
    void UpdateRestOffer();
    void PriceConfirmed(const QString& option);
    void ShowProgress(int number, int total);
    // The cost of a mailing that went out, or what went out, perhaps went out
    // and is left of one that failed mid-way.
    void MailingFinished(const TMailingOutcome& outcome);
    void SetSending(bool sending);
    void ShowResult(int code, const QString& text);
    QString PartName(const QString& bookId) const;

    // Presets of the entry points.
    QStringList m_strBooks, m_strNames, m_strPhones;
    QString m_strText;

    TServiceSession Session() const { return {m_strLogin, m_strPassword}; }

    TAddressBookList lstAdressBooks;
    TSendBooks* m_books;
    bool m_booksLoading = false;
    TChangeMark m_booksChanged{TAccount::TData::Books, this};
    TChangeMark m_templatesChanged{TAccount::TData::Templates, this};
    bool bOverflow = false;
    TMailingRun* m_run;
    TLatestOnly m_listBuild;
    TCheckPriceInput m_mailing; // the mailing being priced or sent
    TMailingPrint m_print;      // of the whole mailing being priced or sent
    TSendMemoryHold m_memory;
    QString m_senderKept; // the name last taken from or given to the memory
    bool m_sending = false;
    // After a failure mid-way: the books and numbers that surely did not go
    // out, offered by "Send the rest" with the values of their mailing.
    TCheckPriceInput m_rest;
    TMailingPrint m_restPrint;
    QPointer<TfrmCheckPrice> m_priceDialog;
    // The numbers the send would list now, the lines of the checked local
    // books, and the message the shown preview is of.
    QStringList m_previewPhones;
    QStringList m_previewRows;
    TLatestOnly m_previewRecipients;
    QString m_previewMessage;
    TLatestOnly m_numberHintsRead;
    TNumberHints m_numberHints;
    quint64 m_numberHintsOf = 0; // the memo's textRevision they were read at

    QTimer* ttPreview;
    QTimer* ttPreviewRecipients;
};
