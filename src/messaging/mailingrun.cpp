/*
 * Runs a Pro mailing against the service as a chain of requests, one part at a time: each book
 * list on its own, then the phone list in one request. Price and Send copy their inputs into
 * members. Each answer removes its part from m_list and starts the next request, until an empty
 * list ends the chain with priced or finished. All requests share one TLatestOnly: Price,
 * LoadSendTypes, Send and FetchRecords each take a new token, and an answer holding an older one
 * is dropped, so a new call stops any chain still running. MailingFailureLines turns a failed
 * send's outcome into the lines the user reads.
 */
#include "messaging/mailingrun.h"

#include "core/errortexts.h"
#include "core/langtext.h"
#include "core/phonetext.h"
#include "core/veluralng.h"
#include "messaging/sendrules.h"
#include "service/actions/api3_checkcampaignpriceext.h"
#include "service/actions/api3_checkcampaignpricegroupext.h"
#include "service/actions/api3_createcampaign.h"
#include "service/actions/api3_getcampaigndeliverystatsgroup.h"
#include "service/actions/api3_getsendtypes.h"
#include "service/actions/api3_sendsmsgroup.h"
#include "service/money.h"

namespace {

// Each book is one request and a non-empty phone list is one more: two books plus some numbers
// make 3.
int PartCount(const TListForSend& list) {
    return int(list.BookList.size()) + (list.PhoneList.isEmpty() ? 0 : 1);
}

const TLangSection Text("SendSMS");

} // namespace

QStringList MailingFailureLines(const TMailingOutcome& outcome,
                                const std::function<QString(const QString&)>& partName) {
    // The error leads. When a refusal came before anything was sent, it is the only line.
    QStringList lines{FormatListError(outcome.code, outcome.serviceText)};
    // Exactly what went out and what did not: nothing is resent on its own.
    QStringList sent;
    for (const TSentPart& part : outcome.sent)
        sent.append(partName(part.bookId) + QStringLiteral(": ") + FormatPrice(part.price));
    if (!sent.isEmpty())
        lines.append(
            FormatLangText(Text("PartsSent", "Sent: %s"), {sent.join(QStringLiteral("; "))}));
    if (outcome.perhaps)
        lines.append(FormatLangText(Text("PartUnknown", "Perhaps sent: %s. Look at the statistics "
                                                        "before you send it again."),
                                    {partName(*outcome.perhaps)}));
    // The remaining parts are listed only when something went out or may have. For example, three
    // parts where the second got no answer give "Sent" for the first, "Perhaps sent" for the
    // second and "Not sent" for the third.
    if ((!outcome.sent.isEmpty() || !outcome.refused) && outcome.rest.TransCount > 0) {
        QStringList rest;
        for (const QString& id : outcome.rest.BookList)
            rest.append(partName(id));
        if (!outcome.rest.PhoneList.isEmpty())
            rest.append(partName({}));
        lines.append(FormatLangText(Text("PartsNotSent", "Not sent: %s"),
                                    {rest.join(QStringLiteral("; "))}));
    }
    return lines;
}

TMailingRun::TMailingRun(QObject* parent) : QObject(parent) {}

// --- Price -------------------------------------------------------------------------

void TMailingRun::Price(const TMailingMessage& mailing, const TListForSend& list,
                        const QString& sendOption, const QString& language,
                        const TOperatorsList& base) {
    // The totals start from `base`, and the copy in m_list is consumed as parts are priced.
    m_mailing = mailing;
    m_list = list;
    m_sendOption = sendOption;
    m_language = language;
    m_operators = base;
    PriceNext(m_latest.Next());
}

void TMailingRun::PriceNext(TLatestOnly::TToken token) {
    const TMailingMessage& m = m_mailing;
    // Book lists are priced first, the first remaining one each time, then the phone list. With
    // nothing left, the gathered totals are emitted.
    const bool book = !m_list.BookList.isEmpty();
    TServiceAction<TOperatorsList> action;
    if (book) {
        action = CheckCampaignPriceExtAction(m.from, m.message, m_list.BookList.first(),
                                             m_sendOption, m_language);
    } else if (!m_list.PhoneList.isEmpty()) {
        action = CheckCampaignPriceGroupExtAction(m.from, m.message, m_list.PhoneList,
                                                  m_list.PersonalList, m_sendOption, m_language);
    } else {
        Q_EMIT priced(m_operators);
        return;
    }
    // Each answer adds to the totals so far, as the decoder reads it: a broken
    // answer leaves them as they were.
    action.decode = [base = m_operators, decode = std::move(action.decode)](
                        const QByteArray& answer, TOperatorsList& list) {
        // `base` holds the totals after the previous part, captured when this request was built,
        // and it overwrites whatever list held before decoding.
        list = base;
        return decode(answer, list);
    };
    m_session.Call<TOperatorsList>(this, std::move(action),
                                   [this, token, book](const TResult<TOperatorsList>& result) {
                                       PriceAnswer(token, result, book);
                                   });
}

void TMailingRun::PriceAnswer(TLatestOnly::TToken token, const TResult<TOperatorsList>& result,
                              bool book) {
    // An answer for an older token is dropped without touching m_list or m_operators.
    if (!m_latest.IsLatest(token))
        return;
    if (!result.ok) {
        // A failure stops the chain: later parts are never priced and stay in m_list.
        Q_EMIT priceFailed(result.code, result.serviceText);
        return;
    }
    m_operators = result.value;
    if (book) {
        // Removing the priced part is what moves PriceNext on; without it, the same part would be
        // priced again.
        m_list.BookList.removeFirst();
    } else {
        m_list.PhoneList.clear();
        m_list.PersonalList.clear();
    }
    PriceNext(token);
}

void TMailingRun::LoadSendTypes(const QString& language) {
    const TLatestOnly::TToken token = m_latest.Next();
    m_session.Call<TSendTypeList>(this, GetSendTypesAction(language),
                                  [this, token](const TResult<TSendTypeList>& result) {
                                      // A null SendTypeList also drops the answer. Failures are
                                      // reported through priceFailed as well.
                                      if (!m_latest.IsLatest(token) || !SendTypeList)
                                          return;
                                      if (!result.ok) {
                                          Q_EMIT priceFailed(result.code, result.serviceText);
                                          return;
                                      }
                                      // The chosen type is read before the list is replaced and
                                      // selected again afterwards, so a reload keeps the user's
                                      // choice.
                                      const QString chosen = SendTypeList->GetSelectedSendType();
                                      *SendTypeList = result.value;
                                      SendTypeList->SetSelectedTypes(chosen);
                                      MarkSendTypeListLoaded();
                                      Q_EMIT sendTypesLoaded();
                                  });
}

// --- Send --------------------------------------------------------------------------

void TMailingRun::Send(const TMailingMessage& mailing, const TListForSend& list,
                       const QString& sendOption, const std::optional<TMailingPrint>& print) {
    m_mailing = mailing;
    m_list = list;
    // TransCount and m_requests fix the number of parts at the start. TotalCost and Currency
    // restart so that only this send's prices add up.
    m_list.TransCount = PartCount(list);
    m_list.TotalCost = 0;
    m_list.Currency.clear();
    m_requests = m_list.TransCount;
    m_sendOption = sendOption;
    m_print = print;
    m_outcome = {};
    SendNext(m_latest.Next());
}

void TMailingRun::SendNext(TLatestOnly::TToken token) {
    // An empty list means every part was sent: the outcome is complete, carries the totals and the
    // time, and the print is recorded as fully gone out.
    if (m_list.BookList.isEmpty() && m_list.PhoneList.isEmpty()) {
        m_outcome.complete = true;
        m_outcome.totalCost = m_list.TotalCost;
        m_outcome.currency = m_list.Currency;
        m_outcome.at = QDateTime::currentDateTime();
        if (m_print)
            m_memory->MailingWentOut(*m_print, true, m_outcome.at);
        Q_EMIT finished(m_outcome);
        return;
    }
    // Progress counts from 1: with 3 parts and one already sent, PartCount is 2, so this is
    // request 2 of 3.
    Q_EMIT requestStarting(m_requests - PartCount(m_list) + 1, m_requests);
    const TMailingMessage& m = m_mailing;
    const bool book = !m_list.BookList.isEmpty();
    TServiceAction<TCampaignTaken> action;
    if (book) {
        const QString& listId = m_list.BookList.first();
        TBookMailing mailing{.sender = m.from, .listId = listId, .text = m.message};
        // Without m.full, only sender, list id and text are set. The full form adds date,
        // batching, lifetime, control number and send option.
        if (m.full)
            mailing = {.sender = m.from,
                       .listId = listId,
                       .text = m.message,
                       .datetime = m.dateTime,
                       .batch = m.batch,
                       .batchInterval = m.batchInterval,
                       .lifetime = m.smsLifetime,
                       .controlPhone = m.controlNumber,
                       .sendOption = m_sendOption};
        action = CreateCampaignAction(mailing);
    } else {
        TMailing mailing{.sender = m.from,
                         .phones = m_list.PhoneList,
                         .text = m.message,
                         .personal = m_list.PersonalList};
        if (m.full) {
            mailing.datetime = m.dateTime;
            mailing.batch = m.batch;
            mailing.batchInterval = m.batchInterval;
            mailing.lifetime = m.smsLifetime;
            mailing.controlPhone = m.controlNumber;
            mailing.sendOption = m_sendOption;
        }
        action = SendSmsGroupAction(mailing);
    }
    m_session.Call<TCampaignTaken>(this, std::move(action),
                                   [this, token, book](const TResult<TCampaignTaken>& result) {
                                       SendAnswer(token, result, book);
                                   });
}

void TMailingRun::SendAnswer(TLatestOnly::TToken token, const TResult<TCampaignTaken>& result,
                             bool book) {
    if (!m_latest.IsLatest(token))
        return;
    // SendFailed uses result.refused to decide whether this part may have gone out.
    if (!result.ok) {
        SendFailed(result.code, result.serviceText, result.refused);
        return;
    }
    TSentPart part;
    part.campaignId = result.value.id;
    // The price string is the amount, then a blank and the currency when one is given; a part
    // without a price keeps an empty string.
    if (result.value.price)
        part.price = *result.value.price +
                     (result.value.currency ? u' ' + *result.value.currency : QString());
    if (book) {
        part.bookId = m_list.BookList.takeFirst();
    } else {
        m_list.PhoneList.clear();
        m_list.PersonalList.clear();
    }
    // AddPrice gets m_list with this part's price. The TotalCost and Currency of m_list are what
    // the outcome later reports.
    AddPrice(m_list, part.price);
    m_outcome.sent.append(part);
    SendNext(token);
}

void TMailingRun::SendFailed(int code, const QString& serviceText, bool refused) {
    m_outcome.code = code;
    m_outcome.serviceText = serviceText;
    m_outcome.refused = refused;
    m_outcome.totalCost = m_list.TotalCost;
    m_outcome.currency = m_list.Currency;
    // The failed part leads what is left. Without the service's refusal it
    // may have gone out all the same: it is named, and never left to resend.
    TListForSend rest = m_list;
    // Example: with books A, B and C where B's answer is lost, perhaps is B and rest holds only C.
    // Had B been refused, rest would hold B and C.
    if (!refused) {
        if (!rest.BookList.isEmpty()) {
            m_outcome.perhaps = rest.BookList.takeFirst();
        } else {
            m_outcome.perhaps = QString();
            rest.PhoneList.clear();
            rest.PersonalList.clear();
        }
    }
    // rest gets its own part count and zero totals, while the totals of what went out stay in the
    // outcome.
    rest.TransCount = PartCount(rest);
    rest.TotalCost = 0;
    rest.Currency.clear();
    m_outcome.rest = rest;
    // Part of it is out, or may be: sending it all again asks first.
    if (m_print && (!m_outcome.sent.isEmpty() || !refused))
        m_memory->MailingWentOut(*m_print, !m_outcome.sent.isEmpty());
    // A failure also ends with finished, its outcome not complete.
    Q_EMIT finished(m_outcome);
}

// --- Records -----------------------------------------------------------------------

void TMailingRun::FetchRecords(const QStringList& campaignIds) {
    const TLatestOnly::TToken token = m_latest.Next();
    m_session.Call<TLstStatistics2>(
        this, GetCampaignDeliveryStatsGroupAction(campaignIds),
        [this, token, campaignIds](const TResult<TLstStatistics2>& result) {
            if (!m_latest.IsLatest(token))
                return;
            // Success is judged here by code 0, not by result.ok. Either signal carries back the
            // ids that were asked for.
            if (result.code != 0)
                Q_EMIT recordsFailed(campaignIds, result.code, result.serviceText);
            else
                Q_EMIT recordsFetched(campaignIds, result.value);
        });
}
