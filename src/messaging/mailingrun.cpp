#include "messaging/mailingrun.h"

#include "core/errortexts.h"
#include "core/langtext.h"
#include "core/phonetext.h"
#include "core/veluralng.h"
#include "messaging/literules.h"
#include "messaging/sendrules.h"
#include "service/actions/api3_checkcampaignpriceext.h"
#include "service/actions/api3_checkcampaignpricegroupext.h"
#include "service/actions/api3_createcampaign.h"
#include "service/actions/api3_getcampaigndeliverystatsgroup.h"
#include "service/actions/api3_getsendtypes.h"
#include "service/actions/api3_sendsmsgroup.h"
#include "service/decoders.h"
#include "service/money.h"

namespace {

int PartCount(const TListForSend& list) {
    return int(list.BookList.size()) + (list.PhoneList.isEmpty() ? 0 : 1);
}

const TLangSection Text("SendSMS");

} // namespace

QStringList MailingFailureLines(const TMailingOutcome& outcome,
                                const std::function<QString(const QString&)>& partName) {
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

void TMailingRun::SetAccount(const QString& login, const QString& password) {
    m_login = login;
    m_password = password;
}

// --- Price -------------------------------------------------------------------------

void TMailingRun::Price(const TMailingMessage& mailing, const TListForSend& list,
                        const QString& sendOption, const QString& language,
                        const TOperatorsList& base) {
    m_mailing = mailing;
    m_list = list;
    m_sendOption = sendOption;
    m_language = language;
    m_operators = base;
    PriceNext(m_latest.Next());
}

void TMailingRun::PriceNext(TLatestOnly::TToken token) {
    int code = 0;
    bool started = false;
    if (!m_list.BookList.isEmpty()) {
        started = CallAPI3CheckCampaignPriceExt(
            m_login, m_password, this,
            [this, token](const QString& answer) { PriceAnswer(token, answer, true); },
            m_mailing.from, m_mailing.message, m_list.BookList.first(), m_sendOption, m_language,
            code);
    } else if (!m_list.PhoneList.isEmpty()) {
        started = CallAPI3CheckCampaignPriceGroupExt(
            m_login, m_password, this,
            [this, token](const QString& answer) { PriceAnswer(token, answer, false); },
            m_mailing.from, m_mailing.message, m_list.PhoneList, m_list.PersonalList, m_sendOption,
            m_language, code);
    } else {
        Q_EMIT priced(m_operators);
        return;
    }
    if (!started)
        Q_EMIT priceFailed(code, {});
}

void TMailingRun::PriceAnswer(TLatestOnly::TToken token, const QString& answer, bool book) {
    if (!m_latest.IsLatest(token))
        return;
    const TAnswer result = ParseCampaignPriceExt(answer, m_operators);
    if (!result.ok) {
        Q_EMIT priceFailed(result.code, result.text);
        return;
    }
    if (book) {
        m_list.BookList.removeFirst();
    } else {
        m_list.PhoneList.clear();
        m_list.PersonalList.clear();
    }
    PriceNext(token);
}

void TMailingRun::LoadSendTypes(const QString& language) {
    const TLatestOnly::TToken token = m_latest.Next();
    int code = 0;
    const auto answered = [this, token](const QString& answer) {
        if (!m_latest.IsLatest(token) || !SendTypeList)
            return;
        const QString chosen = SendTypeList->GetSelectedSendType();
        const TAnswer result = ParseSendTypes(answer, *SendTypeList);
        if (!result.ok) {
            Q_EMIT priceFailed(result.code, result.text);
            return;
        }
        SendTypeList->SetSelectedTypes(chosen);
        MarkSendTypeListLoaded();
        Q_EMIT sendTypesLoaded();
    };
    if (!CallAPI3GetSendTypes(m_login, m_password, this, answered, language, code))
        Q_EMIT priceFailed(code, {});
}

// --- Send --------------------------------------------------------------------------

void TMailingRun::Send(const TMailingMessage& mailing, const TListForSend& list,
                       const QString& sendOption, const std::optional<TMailingPrint>& print) {
    m_mailing = mailing;
    m_list = list;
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
    Q_EMIT requestStarting(m_requests - PartCount(m_list) + 1, m_requests);
    const TMailingMessage& m = m_mailing;
    int code = 0;
    bool started = false;
    if (!m_list.BookList.isEmpty()) {
        const auto answered = [this, token](const QString& answer) {
            SendAnswer(token, answer, true);
        };
        const QString& book = m_list.BookList.first();
        started = m.full
                      ? CallAPI3CreateCampaign(m_login, m_password, this, answered, m.from, book,
                                               m.message, m.dateTime, m.batch, m.batchInterval,
                                               m.smsLifetime, m.controlNumber, m_sendOption, code)
                      : CallAPI3CreateCampaign(m_login, m_password, this, answered, m.from, book,
                                               m.message, code);
    } else {
        const auto answered = [this, token](const QString& answer) {
            SendAnswer(token, answer, false);
        };
        started =
            m.full ? CallAPI3SendSMSGroup(m_login, m_password, this, answered, m.from,
                                          m_list.PhoneList, m.message, m_list.PersonalList,
                                          m.dateTime, m.batch, m.batchInterval, m.smsLifetime,
                                          m.controlNumber, m_sendOption, code)
                   : CallAPI3SendSMSGroup(m_login, m_password, this, answered, m.from,
                                          m_list.PhoneList, m.message, m_list.PersonalList, code);
    }
    if (!started)
        SendFailed(code, {}, true); // nothing reached the service
}

void TMailingRun::SendAnswer(TLatestOnly::TToken token, const QString& answer, bool book) {
    if (!m_latest.IsLatest(token))
        return;
    const TAnswer result = book ? ParseCreateCampaign(answer) : ParseSendSmsGroup(answer);
    if (!result.ok) {
        SendFailed(result.code, result.text, ServiceRefused(answer));
        return;
    }
    const TLiteSendAnswer parts = SplitLiteSendAnswer(result.text);
    TSentPart part;
    part.campaignId = parts.id;
    part.price = parts.price;
    if (book) {
        part.bookId = m_list.BookList.takeFirst();
    } else {
        m_list.PhoneList.clear();
        m_list.PersonalList.clear();
    }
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
    if (!refused) {
        if (!rest.BookList.isEmpty()) {
            m_outcome.perhaps = rest.BookList.takeFirst();
        } else {
            m_outcome.perhaps = QString();
            rest.PhoneList.clear();
            rest.PersonalList.clear();
        }
    }
    rest.TransCount = PartCount(rest);
    rest.TotalCost = 0;
    rest.Currency.clear();
    m_outcome.rest = rest;
    // Part of it is out, or may be: sending it all again asks first.
    if (m_print && (!m_outcome.sent.isEmpty() || !refused))
        m_memory->MailingWentOut(*m_print, !m_outcome.sent.isEmpty());
    Q_EMIT finished(m_outcome);
}

// --- Records -----------------------------------------------------------------------

void TMailingRun::FetchRecords(const QStringList& campaignIds) {
    const TLatestOnly::TToken token = m_latest.Next();
    int code = 0;
    const auto answered = [this, token, campaignIds](const QByteArray& answer) {
        if (!m_latest.IsLatest(token))
            return;
        TLstStatistics2 records;
        const TAnswer result = ParseDeliveryStats(answer, records);
        if (result.code != 0)
            Q_EMIT recordsFailed(campaignIds, result.code, result.text);
        else
            Q_EMIT recordsFetched(campaignIds, records);
    };
    if (!CallAPI3GetCampaignDeliveryStatsGroup(m_login, m_password, this, TBytesHandler{answered},
                                               campaignIds, code))
        Q_EMIT recordsFailed(campaignIds, code, {});
}
