/*
 * Lists the address books a mailing can use: Load counts each local book's lines on a worker while
 * the service lists the online books, then emits listed once both lists are in. The two answers
 * may arrive in either order, so they meet in a shared pair that both callbacks hold. A newer Load
 * makes any older one's lists be dropped. LocalBookReader gives a reader for a local book's lines,
 * by name, for one login.
 */
#include "messaging/views/sendbooks.h"

#include "addressbooks/bookstore.h"
#include "service/actions/api3_getaddressbook.h"

#include <memory>
#include <optional>

void TSendBooks::Load(const TServiceSession& session, const QString& login) {
    const TLatestOnly::TToken token = m_latest.Next();
    struct TBoth {
        std::optional<TAddressBookList> local, online;
    };
    const auto both = std::make_shared<TBoth>();
    const auto finish = [this, token, both] {
        // Whichever answer comes second emits; an answer from a Load that a later one superseded
        // emits nothing.
        if (m_latest.IsLatest(token) && both->local && both->online)
            Q_EMIT listed(*both->local, *both->online);
    };
    RunLongJob(
        this,
        [login] {
            TAddressBookList local;
            for (const QString& name : ListLocalBooks(login)) {
                local.BookList.append(QStringLiteral("%1 [%2]").arg(name).arg(
                    CountBookLines(BookFilePath(login, name))));
                // Local books get status "0", which no online entry holds: ids that are empty or
                // "0" are skipped below.
                local.StatusList.append(QStringLiteral("0"));
            }
            return local;
        },
        [both, finish](TAddressBookList local) {
            both->local = std::move(local);
            finish();
        });
    session.Call<TPhoneBookList>(
        this, GetAddressBookAction({}), [both, finish](const TResult<TPhoneBookList>& result) {
            TAddressBookList online;
            const TPhoneBookList& books = result.value;
            for (qsizetype i = 0; i < books.IDs.size(); ++i) {
                const QString& id = books.IDs.at(i);
                if (id.isEmpty() || id == QLatin1String("0"))
                    continue;
                // An entry shows as name then count, e.g. "Clients [120]".
                online.BookList.append(books.Names.at(i) + QStringLiteral(" [") +
                                       books.PhoneCount.at(i) + u']');
                online.StatusList.append(id);
            }
            both->online = std::move(online);
            finish();
        });
}

TBookLinesReader LocalBookReader(const QString& login) {
    return [login](const QString& name, QStringList* lines, QString* error) {
        bool ok = false;
        *lines = ReadBookLines(BookFilePath(login, name), &ok, error);
        return ok;
    };
}
