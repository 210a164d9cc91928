#pragma once

#include "core/handback.h"
#include "messaging/phonerules.h"
#include "messaging/sendmemory.h"
#include "service/records.h"
#include "service/sendtypes.h"
#include "service/session.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The values every request of a mailing carries.
struct TMailingMessage {
    QString from, message;
    // Only with `full`: the start time in UTC (empty: now), batches, lifetime
    // and control number.
    QString dateTime, batch, batchInterval, smsLifetime, controlNumber;
    // The full requests (the Pro send view); the short ones leave time,
    // batches, lifetime, control number and route at the service's defaults,
    // as the Lite window sends.
    bool full = true;
};

// A part that went out: an online book's campaign, or the one group message
// for the loose numbers.
struct TSentPart {
    QString bookId; // empty: the loose numbers
    QString campaignId;
    QString price; // the service's amount with its currency, "12.5 UAH"; may be empty
};

// How a send ended. Nothing is ever resent on its own: a failed part and what
// follows it are named, never retried.
struct TMailingOutcome {
    bool complete = false; // every part went out
    QList<TSentPart> sent;
    // Of the failure that ended the send (complete: unset).
    int code = 0;
    QString serviceText;
    // The service refused the failed request, so it surely sent nothing;
    // otherwise its answer was lost and it may have gone out.
    bool refused = true;
    // The part whose answer was lost (refused: unset): a book id, or empty for
    // the loose numbers.
    std::optional<QString> perhaps;
    // What surely did not go out, ready to be priced and sent again.
    TListForSend rest;
    // What the sent parts cost, added up.
    double totalCost = 0;
    QString currency;
    // When it went out (complete), as the send memory keeps it.
    QDateTime at;
};

// What the user reads after a send failed: the error, what went out with its
// cost, what perhaps went out and what surely did not (when any part is out
// or may be). partName names a part by its book id (empty: the loose numbers).
QStringList MailingFailureLines(const TMailingOutcome& outcome,
                                const std::function<QString(const QString&)>& partName);

// One mailing from price to send, without widgets: the Pro send view, its
// price dialog and the Lite window only start it and connect to its signals,
// so every service call of a mailing is made here. One step runs at a time;
// starting a step again drops the answers of the one before. Answers come back
// on the UI thread through the request engine.
class TMailingRun : public QObject {
    Q_OBJECT
public:
    explicit TMailingRun(QObject* parent = nullptr);

    // The account every later step goes out for.
    void SetSession(const TServiceSession& session) { m_session = session; }
    // The same, for a window that holds the account as its login and password.
    void SetAccount(const QString& login, const QString& password) {
        m_session.SetAccount(login, password);
    }

    // Prices each online book, then the loose numbers, adding the answers to
    // `base` (a price again after a route choice keeps the countries that have
    // one): priced, or priceFailed at the first failure (the rest is not priced).
    void Price(const TMailingMessage& mailing, const TListForSend& list, const QString& sendOption,
               const QString& language, const TOperatorsList& base = {});
    // The routes of every country into SendTypeList, the chosen ones kept:
    // sendTypesLoaded or priceFailed.
    void LoadSendTypes(const QString& language);

    // Sends one campaign per online book, then one group message for the
    // loose numbers, one after the other; finished tells what went out. With
    // a print, the send memory learns of a mailing that went out or may have.
    void Send(const TMailingMessage& mailing, const TListForSend& list, const QString& sendOption,
              const std::optional<TMailingPrint>& print = std::nullopt);

    // The delivery records of sent campaigns: recordsFetched or recordsFailed.
    void FetchRecords(const QStringList& campaignIds);

Q_SIGNALS:
    void priced(const TOperatorsList& operators);
    void priceFailed(int code, const QString& serviceText);
    void sendTypesLoaded();
    // Before each send request: the first is 1.
    void requestStarting(int number, int total);
    void finished(const TMailingOutcome& outcome);
    void recordsFetched(const QStringList& campaignIds, const TLstStatistics2& records);
    void recordsFailed(const QStringList& campaignIds, int code, const QString& serviceText);

private:
    void PriceNext(TLatestOnly::TToken token);
    void PriceAnswer(TLatestOnly::TToken token, const TResult<TOperatorsList>& result, bool book);
    void SendNext(TLatestOnly::TToken token);
    void SendAnswer(TLatestOnly::TToken token, const TResult<TCampaignTaken>& result, bool book);
    void SendFailed(int code, const QString& serviceText, bool refused);

    TServiceSession m_session;
    TLatestOnly m_latest;
    TMailingMessage m_mailing;
    TListForSend m_list; // what is left to price or send
    QString m_sendOption, m_language;
    TOperatorsList m_operators;
    std::optional<TMailingPrint> m_print;
    int m_requests = 0;
    TMailingOutcome m_outcome;
    TSendMemoryHold m_memory;
};
