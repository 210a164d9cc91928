/*
 * Builds the Pro send list from the checked books and the typed lines, split at each line feed. On
 * success, the rows returned with the list supply the personal values, and the mailing print is
 * made. On failure, an empty error becomes the generic invalid-list text followed by the first bad
 * line.
 */
#include "messaging/mailinglist.h"

#include "core/veluralng.h"
#include "messaging/sendrules.h"

TMailingList BuildMailingList(const TMailingListInput& input, const TBookLinesReader& readBook) {
    TMailingList built;
    QStringList rows;
    const QStringList lines = input.typed.split(u'\n');
    built.ok = BuildProSendList(input.books, input.checked, lines, readBook, built.list,
                                &built.error, &rows);
    if (!built.ok) {
        if (built.error.isEmpty()) {
            built.error =
                LangString(QStringLiteral("messages"), QStringLiteral("msgInvalidRecipients"),
                           QStringLiteral("Invalid recipient list"));
            const QString badLine = FirstBadLineText(lines);
            if (!badLine.isEmpty())
                built.error += QStringLiteral("\r\n") + badLine;
        }
        return built;
    }
    FillListPersonal(built.list.PhoneList, built.list.PersonalList, input.message, rows);
    built.print = MailingPrint(input.login, input.from, input.message, built.list.PhoneList,
                               built.list.BookList);
    return built;
}
