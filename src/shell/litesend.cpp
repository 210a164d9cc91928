/*
 * Drives one Lite mailing through the service. Start stores the pending mailing; Price and Send go
 * through m_run, whose signals lead to Priced, Finished and RecordsFetched, and Fail ends any step
 * by clearing the pending state. A records fetch that fails leaves its campaign due in
 * TLiteSentLists, and FetchDueRecords later fetches those one campaign at a time through the
 * second run m_dueRecords. m_active marks a mailing between Start and its end, and blocks due
 * fetches meanwhile.
 */
#include "shell/litesend.h"

#include "service/money.h"
#include "shell/litesentlists.h"
#include "shell/wndmainkit.h"

#include <algorithm>
#include <utility>

using wndmain::kListedLines;
using wndmain::WithSummary;

TLiteSend::TLiteSend(TLiteSentLists& sent, QObject* parent) : QObject(parent), m_sent(sent) {
    m_run = new TMailingRun(this);
    connect(m_run, &TMailingRun::priced, this, &TLiteSend::Priced);
    connect(m_run, &TMailingRun::priceFailed, this, [this](int code, const QString& serviceText) {
        // A failed price with no code is still reported under -304, so the window never gets code
        // 0 for a failure.
        Fail(TLiteSendStep::Price, code != 0 ? code : -304, serviceText);
    });
    connect(m_run, &TMailingRun::finished, this, &TLiteSend::Finished);
    connect(m_run, &TMailingRun::recordsFetched, this,
            [this](const QStringList&, const TLstStatistics2& list) { RecordsFetched(list); });
    connect(m_run, &TMailingRun::recordsFailed, this,
            [this](const QStringList& ids, int code, const QString& serviceText) {
                // The campaign went out, so its id is kept as due before Fail clears the pending
                // mailing that KeepRecordsDue reads.
                KeepRecordsDue(ids);
                Fail(TLiteSendStep::Records, code, serviceText);
            });
    m_dueRecords = new TMailingRun(this);
    connect(m_dueRecords, &TMailingRun::recordsFetched, this, &TLiteSend::DueRecordsFetched);
    // A failed due fetch only clears the flag; the entry stays due for a later FetchDueRecords.
    connect(m_dueRecords, &TMailingRun::recordsFailed, this, [this] { m_fetchingDue = false; });
}

void TLiteSend::SetAccount(const QString& login, const QString& password) {
    m_login = login;
    m_password = password;
}

void TLiteSend::Start(const TLiteMailing& mailing, const QString& login) {
    // Clearing first drops what a previous mailing left, such as priced and summary.
    m_pending = {};
    m_active = true;
    m_pending.mailing = mailing;
    m_pending.print =
        MailingPrint(login, mailing.sender, mailing.message, mailing.phones,
                     mailing.bookId.isEmpty() ? QStringList() : QStringList{mailing.bookId});
}

void TLiteSend::Cancel() {
    m_pending = {};
    m_active = false;
}

TMailingMessage TLiteSend::PendingMailing() const {
    TMailingMessage mailing;
    mailing.from = m_pending.mailing.sender;
    mailing.message = m_pending.mailing.message;
    mailing.full = false;
    return mailing;
}

TListForSend TLiteSend::PendingList() const {
    TListForSend list;
    // An online book goes by its id alone; otherwise the numbers and their personal values are
    // sent.
    if (m_pending.mailing.bookId.isEmpty()) {
        list.PhoneList = m_pending.mailing.phones;
        list.PersonalList = m_pending.mailing.personal;
    } else {
        list.BookList = {m_pending.mailing.bookId};
    }
    return list;
}

void TLiteSend::Price(const QString& language) {
    m_run->SetAccount(m_login, m_password);
    m_run->Price(PendingMailing(), PendingList(), {}, language);
}

void TLiteSend::Priced(const TOperatorsList& price) {
    const TLiteMailing& mailing = m_pending.mailing;
    m_pending.priced = true;
    // One number needs no count; what the service says of it is still told.
    m_pending.summary = mailing.oneNumber
                            ? LiteServiceWarnings(price.Warnings)
                            : LiteGroupSummary(LitePricedCount(price, mailing.phones.size()),
                                               mailing.bookId.isEmpty() ? &mailing.left : nullptr,
                                               price.Warnings, kListedLines);
    Q_EMIT priced(FormatCost(price.Price, price.Currency));
}

void TLiteSend::Send() {
    TLiteMailing& mailing = m_pending.mailing;
    // Unpriced, a list still tells what was left out here; the service's own
    // count and warnings come only with the price question.
    if (!m_pending.priced && !mailing.oneNumber && mailing.bookId.isEmpty())
        m_pending.summary =
            LiteGroupSummary(mailing.phones.size(), &mailing.left, {}, kListedLines);
    m_run->SetAccount(m_login, m_password);
    const TListForSend list = PendingList();
    // The numbers are with the request now; with personal values they stay
    // until the records come, so each entry keeps the text its number got.
    if (mailing.personal.isEmpty())
        mailing.phones.clear();
    m_run->Send(PendingMailing(), list, {}, m_pending.print);
}

void TLiteSend::Finished(const TMailingOutcome& outcome) {
    if (!outcome.complete) {
        // A send that was not refused may still have reached the service, so the failure text says
        // it may have gone.
        Fail(TLiteSendStep::Send, outcome.code, outcome.serviceText, !outcome.refused);
        return;
    }
    // Only the first sent entry is used; value(0) gives an empty price and id when the outcome
    // lists none.
    m_pending.price = outcome.sent.value(0).price;
    const QString campaignId = outcome.sent.value(0).campaignId;
    Q_EMIT campaignSent(campaignId);
    m_run->SetAccount(m_login, m_password);
    m_run->FetchRecords({campaignId});
}

void TLiteSend::RecordsFetched(const TLstStatistics2& list) {
    const TLiteMailing& mailing = m_pending.mailing;
    AddRecords(list, {{}, mailing.message, mailing.phones, mailing.personal});
    const QString text = WithSummary(LiteCostText(m_pending.price), m_pending.summary);
    // The text is built before Cancel clears the pending price and summary it reads.
    Cancel();
    Q_EMIT sent(text);
}

void TLiteSend::KeepRecordsDue(const QStringList& ids) {
    const TLiteMailing& mailing = m_pending.mailing;
    for (const QString& id : ids)
        m_sent.RecordsDue().append({id, mailing.message, mailing.phones, mailing.personal});
    m_sent.SaveRecordsDue();
}

void TLiteSend::FetchDueRecords() {
    // Nothing is fetched while a due fetch runs, while a mailing is active, when nothing is due,
    // or without an account.
    if (m_fetchingDue || m_active || m_sent.RecordsDue().isEmpty() ||
        !TServiceSession(m_login, m_password).HasAccount())
        return;
    // One campaign at a time: each keeps its own message.
    m_fetchingDue = true;
    m_dueRecords->SetAccount(m_login, m_password);
    m_dueRecords->FetchRecords({m_sent.RecordsDue().first().id});
}

void TLiteSend::DueRecordsFetched(const QStringList& ids, const TLstStatistics2& list) {
    m_fetchingDue = false;
    // The answer is matched to its entry by the ids it was asked with, one id each; an answer with
    // no matching entry changes nothing.
    const auto due =
        std::find_if(m_sent.RecordsDue().cbegin(), m_sent.RecordsDue().cend(),
                     [&ids](const TRecordsDue& entry) { return ids == QStringList{entry.id}; });
    if (due == m_sent.RecordsDue().cend())
        return;
    const TRecordsDue sentDue = *due;
    // The entry is copied before removeOne takes the first equal one out; then the next due
    // campaign is asked for, until none is left or a fetch fails.
    m_sent.RecordsDue().removeOne(sentDue);
    AddRecords(list, sentDue);
    m_sent.SaveRecordsDue();
    FetchDueRecords();
}

void TLiteSend::AddRecords(const TLstStatistics2& list, const TRecordsDue& sentDue) {
    m_sent.AddRecords(list, sentDue);
    Q_EMIT recordsAdded();
}

void TLiteSend::Fail(TLiteSendStep step, int code, const QString& serviceText, bool mayHaveGone) {
    // The pending state is taken out before the text is built, so every failure ends the mailing.
    const TPending pending = std::exchange(m_pending, {});
    m_active = false;
    QString text = LiteSendFailureText(step, code, serviceText, pending.price, mayHaveGone);
    // It went out: what it left out is told with it.
    if (step == TLiteSendStep::Records)
        text = WithSummary(text, pending.summary);
    Q_EMIT failed(step, code, serviceText, text);
}
