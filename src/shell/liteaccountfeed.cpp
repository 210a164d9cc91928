/*
 * Asks the service for the Lite window's balance and online books, and reports each answer by
 * signal. A balance must pass both the call and CutLiteBalance before it is formatted, stored in
 * Account() and allowed to change the currency sign. A books answer counts only while its token is
 * still the latest.
 */
#include "shell/liteaccountfeed.h"

#include "addressbooks/phonebook/phonebookrules.h"
#include "core/accountstate.h"
#include "core/errortexts.h"
#include "messaging/literules.h"
#include "service/actions/api3_checkbalance.h"
#include "service/actions/api3_getaddressbook.h"
#include "service/money.h"
#include "service/records.h"

// A balance the service answered with no number it could show.
constexpr int kNoBalance = -304;

int LiteBalanceFailureCode(int code) {
    // Negative codes and kNothingToReport pass through unchanged; any other code becomes
    // kNoBalance, so 0 or 500 gives -304.
    return code < 0 || code == kNothingToReport ? code : kNoBalance;
}

void TLiteAccountFeed::ForgetBalance() {
    m_credits.clear();
    Account().SetBalance(-1);
}

void TLiteAccountFeed::CheckBalance() {
    if (!HasAccount()) {
        ForgetBalance();
        return;
    }
    m_session.Call<TAmount>(this, CheckBalanceAction({}), [this](const TResult<TAmount>& result) {
        const TLiteBalance balance = CutLiteBalance(result.value.amount);
        if (!result.ok || !balance.ok) {
            m_credits.clear();
            // A failed key check reports the key status as it came, unmapped.
            const int code = result.keysFailed ? result.code : LiteBalanceFailureCode(result.code);
            Q_EMIT balanceFailed(code, result.serviceText, result.keysFailed);
            return;
        }
        const QString& currency = result.value.currency;
        m_credits = FormatBalance(balance.value, currency);
        const QString sign = CurrencyDisplay(currency);
        // The global sign is replaced only when a currency is named and its sign differs ignoring
        // case.
        if (!currency.isEmpty() && sign.compare(CurrencySign, Qt::CaseInsensitive) != 0)
            CurrencySign = sign;
        Account().SetBalance(balance.value);
        Q_EMIT balanceRead(balance.value);
    });
}

void TLiteAccountFeed::FetchBooks() {
    const TLatestOnly::TToken token = m_books.Next();
    m_session.Call<TPhoneBookList>(
        this, GetAddressBookAction({}), [this, token](const TResult<TPhoneBookList>& result) {
            // An answer overtaken by a later FetchBooks or by DropBooks is ignored.
            if (!m_books.IsLatest(token))
                return;
            if (!result.ok) {
                Q_EMIT booksFailed(result.code, result.serviceText, result.keysFailed);
                return;
            }
            TBookItems items;
            // Names is read at the same index as IDs, so it must be at least as long. Entries with
            // an empty name, an empty id or the id "0" are left out.
            for (qsizetype i = 0; i < result.value.IDs.size(); ++i) {
                const QString id = result.value.IDs.at(i).trimmed();
                const QString& name = result.value.Names.at(i);
                if (!name.isEmpty() && !id.isEmpty() && id != u"0")
                    items.append({OnlineBookText(name), id});
            }
            Q_EMIT booksRead(items);
        });
}
