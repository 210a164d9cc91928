#pragma once

#include "core/parallellists.h"

#include <QString>

#include <array>

// Records of parallel lists shared between the decoders and the views. Each
// lists its columns in display order; TParallelLists gives the row operations.

// Address books of the account (online) and local phone books, one row each.
struct TPhoneBookList : TParallelLists<TPhoneBookList> {
    QStringList IDs; // "0" for a local book
    QStringList Names;
    QStringList Descriptions; // empty for local books
    QStringList PhoneCount;
    QStringList Exceptions; // phones of the book in exceptions
    QStringList Created;    // "yyyy-MM-dd HH:mm:ss"
    static constexpr auto Columns() {
        using R = TPhoneBookList;
        return std::array{&R::IDs,        &R::Names,      &R::Descriptions,
                          &R::PhoneCount, &R::Exceptions, &R::Created};
    }
};

// Phones of one book.
struct TPhoneList : TParallelLists<TPhoneList> {
    QStringList Phones;
    QStringList Names;  // the phone's variables text for an online book
    QStringList IDs;    // "0" for a row the service does not know (yet)
    QStringList Status; // "1" when the phone is in the exceptions
    static constexpr auto Columns() {
        using R = TPhoneList;
        return std::array{&R::Phones, &R::Names, &R::IDs, &R::Status};
    }
};

// The account's exceptions (numbers that must not receive messages).
struct TLstExceptions : TParallelLists<TLstExceptions> {
    QStringList ID;
    QStringList Phone;
    QStringList DateAdded;
    QStringList Comment;
    static constexpr auto Columns() {
        using R = TLstExceptions;
        return std::array{&R::ID, &R::Phone, &R::DateAdded, &R::Comment};
    }
};

// Campaigns of the statistics view.
struct TLstStatistics : TParallelLists<TLstStatistics> {
    QStringList ID;
    QStringList From; // sender name
    QStringList Body;
    QStringList Status; // status text
    QStringList SentDate;
    QStringList DoneDate;
    QStringList Price; // two to four decimals, the user's decimal separator
    QStringList Currency;
    QStringList Sent;
    QStringList Delivered;
    QStringList Taskname;
    static constexpr auto Columns() {
        using R = TLstStatistics;
        return std::array{&R::ID,       &R::From,      &R::Body,    &R::Status,
                          &R::SentDate, &R::DoneDate,  &R::Price,   &R::Currency,
                          &R::Sent,     &R::Delivered, &R::Taskname};
    }
};

// Delivery of one campaign, one row per phone.
struct TLstStatistics2 : TParallelLists<TLstStatistics2> {
    QStringList Phone;
    QStringList SentDate;
    QStringList DoneDate;
    QStringList Status; // status text
    QStringList ID;
    QStringList Speed; // filled by the view
    static constexpr auto Columns() {
        using R = TLstStatistics2;
        return std::array{&R::Phone, &R::SentDate, &R::DoneDate, &R::Status, &R::ID, &R::Speed};
    }
};

// State of single messages (report window), one row per message.
struct TLstTaskInfo : TParallelLists<TLstTaskInfo> {
    QStringList ID;
    QStringList Phone;
    QStringList Country;
    QStringList Parts;
    QStringList SentDate; // as the service wrote it (UTC)
    QStringList DoneDate;
    QStringList Price;
    QStringList Status; // the service's code, e.g. "DELIVERED"
    QStringList Variable;
    QStringList Currency;
    static constexpr auto Columns() {
        using R = TLstTaskInfo;
        return std::array{&R::ID,       &R::Phone, &R::Country, &R::Parts,    &R::SentDate,
                          &R::DoneDate, &R::Price, &R::Status,  &R::Variable, &R::Currency};
    }
};

// The service's time zones and the account's own.
struct TLstTimeZone : TParallelLists<TLstTimeZone> {
    QStringList ID;      // the service's key, e.g. "Europe/Kyiv"
    QStringList Offset;  // seconds east of UTC, as text
    QStringList Name;    // display name
    QStringList Caption; // "(GMT +02:00) Kyiv", made by the main window
    QString UserZone;    // the account's zone ID, or "Error"
    int UserOffset = 0;  // the account's offset in minutes; 0 until known
    // The account's zone, and its offset when the zone is in the list.
    void SetUserZone(const QString& id);
    static constexpr auto Columns() {
        using R = TLstTimeZone;
        return std::array{&R::ID, &R::Offset, &R::Name, &R::Caption};
    }
};

// Program-wide: kept by the main window, read by the views and the decoders
// (service times are shown in the account's zone).
extern TLstTimeZone TimeZones;
// Display sign of the account's currency, e.g. "$" for "USD".
extern QString CurrencySign;
