#pragma once

#include "service/records.h"
#include "statistics/sentlist.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The lists of sent messages ("ID.txt") the Lite window keeps, without
// widgets: the list of the account chosen now, the lists of accounts left in
// this run whose saves failed (saved again with every save of ours), and the
// campaigns whose delivery records are still due. A file that did not load is
// set aside before anything is written over it. UI thread.
class TLiteSentLists {
public:
    TListSMSID& List() { return m_list; }
    const QString& Login() const { return m_login; }

    // Takes the list of `login`; what to tell when its file did not load.
    // What the previous account's file does not hold yet waits for the next save.
    QString Load(const QString& login);
    // Saves the list and the lists left earlier: false when any is left
    // unsaved (Problem tells which).
    bool Save();
    // Takes the outcome of a write of the list (none: nothing was written)
    // and saves the lists left earlier again; as Save.
    bool Saved(std::optional<TSentListFile> written);
    // A write of the list for a worker thread: the file is written there and
    // its outcome handed to Saved here. The list stays put until it ran.
    std::function<std::optional<TSentListFile>()> Writer();
    // The list changed: it holds what its file does not.
    void Changed() { m_unsaved = true; }
    bool Unsaved() const { return m_unsaved || !m_parked.empty(); }
    // What failed at the last save; empty when all is saved.
    const QString& Problem() const { return m_problem; }
    // The file did not load (until the list is written anew).
    bool Unread() const { return m_unread; }
    bool TakeUnread() { return std::exchange(m_unread, false); }
    // Called when Problem may have changed.
    std::function<void()> problemChanged;

    QList<TRecordsDue>& RecordsDue() { return m_due; }
    void SaveRecordsDue();
    // The delivery records of a sent campaign, each entry with the text its
    // number got.
    void AddRecords(const TLstStatistics2& records, const TRecordsDue& sent);
    void Clear() { m_list.List_Clear(); }

private:
    struct TParked {
        QString login;
        std::unique_ptr<TListSMSID> list;
        bool asidePending = false;
    };
    TListSMSID m_list;
    QString m_login;
    bool m_unsaved = false;
    // Its file did not load and is still in the way: set aside before a save.
    bool m_asidePending = false;
    bool m_unread = false;
    QString m_problem;
    std::vector<TParked> m_parked;
    QList<TRecordsDue> m_due;
};
