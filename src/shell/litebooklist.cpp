/*
 * Builds the Lite book list and finds a chosen book in it. Without a phone book result, the online
 * books come first and every local name follows. With one, its books keep their order, online ones
 * first, and each is given the id of the first online entry with the same text.
 */
#include "shell/litebooklist.h"

#include "addressbooks/phonebook/phonebookrules.h"

QList<TLiteBookItem> LiteBookItems(const QList<std::pair<QString, QString>>& online,
                                   const QStringList& local, const TPhoneBookResult* shown) {
    QList<TLiteBookItem> items;
    if (!shown) {
        for (const auto& [text, id] : online)
            items.append({text, id, true});
        for (const QString& name : local)
            items.append({name, {}, false});
        return items;
    }
    const auto idOf = [&online](const QString& text) {
        for (const auto& [name, id] : online)
            if (name == text)
                return id;
        return QString();
    };
    // books and booksOnline are read at the same index, so they must be the same length.
    for (qsizetype i = 0; i < shown->books.size(); ++i)
        if (shown->booksOnline.at(i))
            items.append({shown->books.at(i), idOf(shown->books.at(i)), true});
    // A local book that was uploaded has left the book folder.
    for (qsizetype i = 0; i < shown->books.size(); ++i)
        if (!shown->booksOnline.at(i) && local.contains(shown->books.at(i)))
            items.append({shown->books.at(i), {}, false});
    return items;
}

// Returns -1 when nothing matches. An empty id, which every local item has, makes the text and
// kind decide the match.
qsizetype FindLiteBook(const QList<TLiteBookItem>& items, const TLiteBookChoice& chosen) {
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TLiteBookItem& item = items.at(i);
        // A local book may show the text of an online one: the kind tells them apart.
        if (chosen.id.isEmpty() ? item.text == chosen.text && item.online == chosen.online
                                : item.id == chosen.id)
            return i;
    }
    return -1;
}
