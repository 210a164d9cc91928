#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// What became of reading or writing the list's file.
enum class TSentListFile {
    Ok,
    Missing,    // no name, or no file: nothing to load
    Unreadable, // not a regular file (a folder, a FIFO), or reading failed
    TooLarge,   // over what the reader takes; on saving: more than it would read back
    Damaged,    // lines that could not be read were skipped, the others loaded
    Unwritable,
};

// The Lite window's record of the messages it sent: one entry per message,
// keyed by the service's message id, kept in "ID.txt" of the account's folder.
// Every operation holds the list's lock, so any thread may use it; a sequence of
// operations is not protected as a whole.
//
// Indexes count from 0; an index or id not in the list makes a getter return an
// empty text and a setter do nothing.
class TListSMSID {
public:
    TListSMSID() = default;
    TListSMSID(const TListSMSID&) = delete;
    TListSMSID& operator=(const TListSMSID&) = delete;

    int List_GetCount() const;
    // Appends an entry with empty fields (ids may repeat); returns its index.
    int List_Add(const QString& strID);
    // The first entry whose id equals strID without regard to case, or -1.
    int List_GetIndexByID(const QString& strID) const;
    void List_Clear();
    void List_Delete(int iItem);
    void List_Delete(const QString& strID);

    QString List_GetID(int iItem) const;
    bool List_SetID(int iItem, const QString& strNewID);

    QString List_GetPhone(int iItem) const;
    QString List_GetStatus(int iItem) const;
    QString List_GetSentDate(int iItem) const;
    QString List_GetDoneDate(int iItem) const;
    QString List_GetText(int iItem) const;
    // The stored price through FormatPrice: as every cost is shown, with its sign.
    QString List_GetPrice(int iItem) const;
    QString List_GetPhone(const QString& strID) const;
    QString List_GetStatus(const QString& strID) const;
    QString List_GetSentDate(const QString& strID) const;
    QString List_GetDoneDate(const QString& strID) const;
    QString List_GetText(const QString& strID) const;
    QString List_GetPrice(const QString& strID) const;

    void List_SetPhone(int iItem, const QString& value);
    void List_SetStatus(int iItem, const QString& value);
    void List_SetSentDate(int iItem, const QString& value);
    void List_SetDoneDate(int iItem, const QString& value);
    void List_SetText(int iItem, const QString& value);
    // A known positive price is never replaced by zero or by an unreadable one;
    // an empty or zero price always is (see SentPriceReplaces).
    void List_SetPrice(int iItem, const QString& value);
    void List_SetPhone(const QString& strID, const QString& value);
    void List_SetStatus(const QString& strID, const QString& value);
    void List_SetSentDate(const QString& strID, const QString& value);
    void List_SetDoneDate(const QString& strID, const QString& value);
    void List_SetText(const QString& strID, const QString& value);
    void List_SetPrice(const QString& strID, const QString& value);

    // Writes every entry, replacing the file atomically; false when it fails,
    // and when the file would be larger than List_LoadFrom reads (nothing is
    // written then). `result` tells which.
    bool List_SaveTo(const QString& strFAddr, TSentListFile* result = nullptr) const;
    // Appends the entries of the file; false for no name, no file, a failed
    // read or a damaged file (its readable lines are loaded). `result` tells which.
    bool List_LoadFrom(const QString& strFAddr, TSentListFile* result = nullptr);
    // Exchanges the entries of two lists.
    void List_Swap(TListSMSID& other);
    // Appends the ids of the entries whose status is not final, in list order.
    void List_GetUncheckedID(QStringList& lsRes) const;

    enum TField { Phone, Status, SentDate, DoneDate, Price, Text, FieldCount };
    struct TEntry {
        QString id;
        std::array<QString, FieldCount> fields; // the price as stored
    };
    // At most `count` entries from index `from` on, under one lock (the texts
    // are shared, not copied): a long list read in parts holds the lock for no
    // part long.
    std::vector<TEntry> List_GetEntries(qsizetype from, qsizetype count) const;
    // Makes the id index now, so the look-ups of a refresh find it ready.
    void List_PrepareIndex() const;

private:
    QString Get(int iItem, TField field) const;
    QString Get(const QString& strID, TField field) const;
    void Set(int iItem, TField field, const QString& value);
    void Set(const QString& strID, TField field, const QString& value);
    // Unlocked helpers.
    int IndexOf(const QString& strID) const;
    void SetPriceAt(int iItem, const QString& value);
    void ForgetIndex();

    mutable QMutex m_csListLock;
    // Saves of the list follow one another (they may come from two threads):
    // an earlier save never lands after a later one.
    mutable QMutex m_saveLock;
    std::vector<TEntry> m_lsData;
    // Folded id -> first index, built on the first look-up and kept by List_Add,
    // so a refresh that looks up every entry stays linear; other changes that
    // move or rename entries drop it.
    mutable QHash<QString, int> m_index;
    mutable bool m_indexValid = false;
};

// The price rule of the sent list: whether `incoming` replaces the stored
// price `current` (both texts as stored, amount before the first blank).
bool SentPriceReplaces(const QString& current, const QString& incoming);

// Final statuses are never asked again: "DELIVERED", "INVALID_PHONE_NUMBER",
// "SPAM" in any case.
bool IsFinalSentStatus(const QString& status);

// "ID.txt" in the account's data folder.
QString SentListFilePath(const QString& login);
// Moves a list file that did not load out of the way, to "<path>.damaged-<time>",
// so that no save writes over it; the new path, or empty when it could not be moved.
QString SetSentListFileAside(const QString& path);

// A campaign sent whose delivery records did not come, with its message and,
// for a send with personal values, its numbers and their values (each number's
// entry keeps the text it got). Kept in "Due.json" beside the sent list, so
// they are still fetched after a restart.
struct TRecordsDue {
    QString id;
    QString text;
    QStringList phones = {};
    QStringList personal = {};
    bool operator==(const TRecordsDue&) const = default;
};
QString RecordsDueFilePath(const QString& login);
// Replaces the file atomically; an empty list removes it.
bool SaveRecordsDue(const QString& path, const QList<TRecordsDue>& due);
// Entries without an id are skipped; no file or an unreadable one gives none.
QList<TRecordsDue> LoadRecordsDue(const QString& path);
