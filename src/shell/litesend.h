#pragma once

#include "messaging/literules.h"
#include "messaging/mailingrun.h"
#include "messaging/sendmemory.h"
#include "statistics/sentlist.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TLiteSentLists;

// What the Lite window sends: one message from one sender to numbers (with the
// personal values of a local book's rows) or to an online book.
struct TLiteMailing {
    QString sender;
    QString message;
    QStringList phones;
    QStringList personal;
    QString bookId; // an online book, else the phones
    // What a list left out before the price.
    TLiteLeftOut left;
    // One number: no count to tell.
    bool oneNumber = false;
};

// One Lite mailing from its price to its delivery records, and the records
// a failed fetch still owes: the short requests of the mailing run, each
// entry of the list of sent messages with the text its number got. The
// window asks the questions and shows what comes; no widgets. UI thread.
class TLiteSend : public QObject {
    Q_OBJECT
public:
    TLiteSend(TLiteSentLists& sent, QObject* parent);

    void SetAccount(const QString& login, const QString& password);

    // Takes mailing as the pending one; its print for the send memory is
    // Print() from now on.
    void Start(const TLiteMailing& mailing, const QString& login);
    const TMailingPrint& Print() const { return m_pending.print; }
    // What the send goes to and left out, told with the price and the cost.
    const QString& Summary() const { return m_pending.summary; }
    // The detailed price, as the Pro send view asks it: the count and the
    // numbers the service leaves out. priced or failed follows.
    void Price(const QString& language);
    // Sends the pending mailing: sent or failed follows.
    void Send();
    // Forgets the pending mailing (the user said no).
    void Cancel();

    // Asks for the records a failed fetch left due, one campaign at a time.
    void FetchDueRecords();

Q_SIGNALS:
    // The price of the pending mailing, for the window's question.
    void priced(const QString& cost);
    // The service took the mailing as this campaign; its records come next.
    void campaignSent(const QString& campaignId);
    // Sent and its records kept: the text that tells the cost.
    void sent(const QString& text);
    // A step failed; text tells it, with what the mailing left out when it
    // went out nevertheless (the records step).
    void failed(TLiteSendStep step, int code, const QString& serviceText, const QString& text);
    // Records were added to the list of sent messages (it is to be saved).
    void recordsAdded();

private:
    TMailingMessage PendingMailing() const;
    TListForSend PendingList() const;
    void Priced(const TOperatorsList& price);
    void Finished(const TMailingOutcome& outcome);
    void RecordsFetched(const TLstStatistics2& list);
    void KeepRecordsDue(const QStringList& ids);
    void DueRecordsFetched(const QStringList& ids, const TLstStatistics2& list);
    void AddRecords(const TLstStatistics2& list, const TRecordsDue& sent);
    void Fail(TLiteSendStep step, int code, const QString& serviceText, bool mayHaveGone = false);

    // What a send keeps between its requests.
    struct TPending {
        TLiteMailing mailing;
        QString price;
        QString summary;
        bool priced = false;
        TMailingPrint print;
    };

    TLiteSentLists& m_sent;
    TMailingRun* m_run = nullptr;
    // Fetches the records left due, beside a send.
    TMailingRun* m_dueRecords = nullptr;
    QString m_login;
    QString m_password;
    TPending m_pending;
    // From Start until the mailing was sent, failed or cancelled.
    bool m_active = false;
    bool m_fetchingDue = false;
};
