#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

struct TPhoneBookResult;

// One entry of the Lite window's book drop-down. An online book's id may be
// empty: uploaded or renamed in the phone book window, it has none here until
// the next answer brings it.
struct TLiteBookItem {
    QString text;
    QString id;
    bool online = false;
    bool operator==(const TLiteBookItem&) const = default;
};

// The book chosen for "by the book": by id once known (an online book keeps it
// through a rename), else by its shown text and kind.
struct TLiteBookChoice {
    QString id;
    QString text;
    bool online = false;
    bool operator==(const TLiteBookChoice&) const = default;
};

// The drop-down's entries: the online books of the last answer (shown text, id),
// then the local books; or, with `shown`, the books the phone book window
// showed as it closed, which are newer than the last answer.
QList<TLiteBookItem> LiteBookItems(const QList<std::pair<QString, QString>>& online,
                                   const QStringList& local, const TPhoneBookResult* shown);

// Where chosen is among items, or -1 when it is gone: never another book in its place.
qsizetype FindLiteBook(const QList<TLiteBookItem>& items, const TLiteBookChoice& chosen);
