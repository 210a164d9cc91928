/*
 * Keeps the Lite window's list of sent messages for the current login, the lists of earlier logins
 * whose saves failed, and the campaigns whose records are due. Load parks an unsaved list before
 * switching accounts and takes a parked one back in place of its file. Save and Saved write the
 * current list, retry every parked one and set Problem from the first failure. A file that failed
 * to load is set aside before the first write, tracked by an asidePending flag that travels with
 * parked lists. Writer splits a save so the file is written on another thread and the outcome goes
 * back to Saved.
 */
#include "shell/litesentlists.h"

#include "messaging/literules.h"
#include "messaging/messagepreview.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

// A file that did not load is set aside before anything is written there;
// false while it is still in the way.
bool SetAsideIfPending(const QString& login, bool& asidePending) {
    if (asidePending) {
        const QString path = SentListFilePath(login);
        const QFileInfo there(path);
        // The flag stays set only when something is there and setting it aside gave no path back,
        // so no write goes over the unread file.
        asidePending =
            (there.exists() || there.isSymLink()) && SetSentListFileAside(path).isEmpty();
    }
    return !asidePending;
}

TSentListFile WriteSentList(const QString& login, const TListSMSID& list) {
    TSentListFile result = TSentListFile::Ok;
    list.List_SaveTo(SentListFilePath(login), &result);
    return result;
}

TSentListFile WriteSentList(const QString& login, const TListSMSID& list, bool& asidePending) {
    return SetAsideIfPending(login, asidePending) ? WriteSentList(login, list)
                                                  : TSentListFile::Unwritable;
}

QString UnsavedText(TSentListFile result, const QString& login) {
    return LiteSentListUnsavedText(result == TSentListFile::TooLarge, SentListFilePath(login));
}

} // namespace

QString TLiteSentLists::Load(const QString& login) {
    if (m_unsaved && !m_login.isEmpty()) {
        auto parked = std::make_unique<TListSMSID>();
        parked->List_Swap(m_list);
        // Only an unsaved list of a real login is parked, taken out by swap together with its
        // aside flag.
        m_parked.push_back({m_login, std::move(parked), m_asidePending});
    }
    m_list.List_Clear();
    m_login = login;
    m_unsaved = false;
    m_asidePending = false;
    m_unread = false;
    // Due records follow the login: each account has its own file, and an empty login has none.
    m_due = m_login.isEmpty() ? QList<TRecordsDue>{} : LoadRecordsDue(RecordsDueFilePath(m_login));
    if (m_login.isEmpty())
        return {};
    // A list of this account not saved earlier in the run is newer than its file.
    const auto parked = std::find_if(m_parked.begin(), m_parked.end(),
                                     [this](const TParked& list) { return list.login == m_login; });
    if (parked != m_parked.end()) {
        m_list.List_Swap(*parked->list);
        m_asidePending = parked->asidePending;
        m_unsaved = true;
        m_parked.erase(parked);
        return {};
    }
    const QString path = SentListFilePath(m_login);
    TSentListFile result = TSentListFile::Ok;
    m_list.List_LoadFrom(path, &result);
    // A missing file is not a failure: the list simply starts empty.
    if (result == TSentListFile::Ok || result == TSentListFile::Missing)
        return {};
    m_unread = true;
    const QString aside = SetSentListFileAside(path);
    // When the set-aside fails, the file stays in the way and later saves try again to move it
    // before writing.
    m_asidePending = aside.isEmpty();
    if (m_list.List_GetCount() > 0) {
        // What could be read is under the usual name again at once.
        m_unsaved = true;
        Save();
    }
    return LiteSentListUnreadText(result == TSentListFile::Damaged, path, aside);
}

void TLiteSentLists::SaveRecordsDue() {
    if (!m_login.isEmpty())
        ::SaveRecordsDue(RecordsDueFilePath(m_login), m_due);
}

bool TLiteSentLists::Save() {
    std::optional<TSentListFile> written;
    // An untouched empty list writes nothing, so no empty file is made for a login that never
    // sent.
    if (!m_login.isEmpty() && (m_unsaved || m_list.List_GetCount() > 0))
        written = WriteSentList(m_login, m_list, m_asidePending);
    return Saved(written);
}

bool TLiteSentLists::Saved(std::optional<TSentListFile> written) {
    QString problem;
    if (written) {
        m_unsaved = *written != TSentListFile::Ok;
        if (m_unsaved)
            problem = UnsavedText(*written, m_login);
    }
    // Each parked list is tried again on every save, and those written are dropped.
    for (auto parked = m_parked.begin(); parked != m_parked.end();) {
        const TSentListFile result =
            WriteSentList(parked->login, *parked->list, parked->asidePending);
        if (result == TSentListFile::Ok) {
            parked = m_parked.erase(parked);
            continue;
        }
        // Only the first problem is told, the current list's before any parked one's.
        if (problem.isEmpty())
            problem = UnsavedText(result, parked->login);
        ++parked;
    }
    m_problem = problem;
    if (problemChanged)
        problemChanged();
    return problem.isEmpty();
}

std::function<std::optional<TSentListFile>()> TLiteSentLists::Writer() {
    // The list counts as unsaved until Saved receives the outcome.
    m_unsaved = true;
    const QString login = m_login;
    // The set-aside happens here, so no other save meets it half done.
    const bool clear = !login.isEmpty() && SetAsideIfPending(login, m_asidePending);
    // The lambda holds a pointer to m_list, so the list must stay in this object until the writer
    // has run.
    return [login, clear, list = &m_list]() -> std::optional<TSentListFile> {
        if (login.isEmpty())
            return std::nullopt;
        return clear ? WriteSentList(login, *list) : TSentListFile::Unwritable;
    };
}

void TLiteSentLists::AddRecords(const TLstStatistics2& records, const TRecordsDue& sent) {
    // The service lists a number by its digits alone.
    const auto digits = [](const QString& phone) {
        QString kept;
        for (const QChar c : phone)
            if (c.isDigit())
                kept.append(c);
        return kept;
    };
    const TPersonalizer personalizer(sent.text);
    QHash<QString, qsizetype> valuesOf;
    // Only a message with personal fields maps numbers to rows; for a repeated number, insert
    // keeps the last row.
    if (personalizer.Personal())
        for (qsizetype i = 0; i < sent.personal.size(); ++i)
            valuesOf.insert(digits(sent.phones.value(i)), i);
    for (qsizetype i = 0; i < records.ID.size(); ++i) {
        // A record whose number was not among the sent ones gets the plain message.
        const qsizetype values = valuesOf.value(digits(records.Phone.value(i)), -1);
        const QString text =
            values < 0 ? sent.text
                       : personalizer.Text(sent.phones.at(values), sent.personal.at(values));
        const int item = m_list.List_Add(records.ID.at(i));
        m_list.List_SetPhone(item, records.Phone.value(i));
        m_list.List_SetStatus(item, records.Status.value(i));
        m_list.List_SetSentDate(item, records.SentDate.value(i));
        m_list.List_SetDoneDate(item, records.DoneDate.value(i));
        m_list.List_SetPrice(item, QStringLiteral("0"));
        m_list.List_SetText(item, text);
    }
}
