#pragma once

#include "messaging/phonerules.h"
#include "messaging/sendmemory.h"

#include <QList>
#include <QString>

// What a Pro mailing is composed of when Send is pressed.
struct TMailingListInput {
    TAddressBookList books;
    QList<bool> checked; // per row of books
    QString typed;       // the manual input as it stands
    QString login, from, message;
};

// The send list a mailing is priced and sent with, or why there is none.
struct TMailingList {
    bool ok = false;
    TListForSend list;
    // What the user reads when not ok: a book that could not be read, or the
    // list refused with its first bad line.
    QString error;
    TMailingPrint print;
};

// Reads the checked local books through readBook and checks every typed
// number: a million of them, so it runs on a worker. The numbers of local
// books carry their columns as personal values.
TMailingList BuildMailingList(const TMailingListInput& input, const TBookLinesReader& readBook);
