/*
 * Serves one address book, kept either as a local file or on the service, to its view. It loads
 * the book and applies additions, edits and removals, each answered through a signal. Open picks
 * the book, and every method branches on localPath, which is empty for an online book. A local
 * change works on copies of the view's rows on a long-job thread and rewrites the whole file. An
 * online change goes to the service, large lists in chunks of s_chunk through SendChunks. Every
 * change runs between Begin and End under a token from m_changes, answers whose token is no longer
 * latest are not emitted, and loads use m_latest the same way.
 */
#include "addressbooks/booksource.h"

#include "addressbooks/bookstore.h"
#include "core/errortexts.h"
#include "core/veluralng.h"
#include "service/actions/api3_addphonetoaddressbook.h"
#include "service/actions/api3_delphonefromaddressbookgroup.h"
#include "service/actions/api3_editphonefromaddressbook.h"
#include "service/actions/api3_getphonefromaddressbook.h"

#include <QDir>

#include <memory>
#include <utility>

namespace {

// The service's answers for an online book without phones.
constexpr int kNoDataCode = 208;
// When m_tellEmpty is false, Decoded turns either code into an empty list with no error.
constexpr int kNoPhonesCode = 224;

// A removal skips records whose id equals this or is empty.
const QString kZero = QStringLiteral("0");

// Frees value on a long-job thread: a million strings take a paint's time to
// free.
template <class T> void FreeOnWorker(T value) {
    // The value moves into a shared pointer held only by the empty job closure, so it is freed
    // together with that closure.
    StartLongJob([old = std::make_shared<T>(std::move(value))] {});
}

// After the view swapped a change's rows in, it holds the rows swapped out.
void FreeChangeOnWorker(TBookChange change) {
    // Only a change that carries rows or columns is worth a job; any other is freed here.
    if (change.rows || change.extra)
        FreeOnWorker(std::move(change));
}

int Steps(qsizetype count) {
    // Rounds up: with s_chunk 5000, 12001 items give (12001 + 4999) / 5000 = 3 steps, and 0 items
    // give 0.
    return int((count + TBookSource::s_chunk - 1) / TBookSource::s_chunk);
}

// An online edit's answer, as the view shows it.
TBookChange Edited(const TResult<bool>& result, const QString& id, const QString& phone,
                   const QString& variables) {
    TBookChange change;
    change.id = id;
    change.phone = phone;
    change.variables = variables;
    // A change is taken only when the call succeeded and the service answered true; shown follows
    // taken.
    change.taken = result.ok && result.value;
    change.shown = change.taken;
    if (!change.taken) {
        // "false" without a code: the service refused the change.
        change.code = result.ok ? kRefusedNoCode : result.code;
        change.text = result.serviceText;
    }
    return change;
}

} // namespace

// Static, so every source splits its requests by the same count.
int TBookSource::s_chunk = 5000;

TBookSource::TBookSource(QObject* parent) : QObject(parent) {}

void TBookSource::Open(const TServiceSession& session, const QString& id, const QString& name) {
    // Both token sources are dropped before the book's session, id and name are replaced.
    Drop();
    m_session = session;
    m_id = id;
    m_name = name;
}

void TBookSource::Drop() {
    m_latest.Drop();
    m_changes.Drop();
}

QString TBookSource::localPath() const {
    // Every change method tests this empty path for an online book to choose the service branch.
    return online() ? QString() : BookFilePath(m_session.Login(), m_name);
}

void TBookSource::Load() {
    if (!online()) {
        // Read off the UI thread: a book may hold a million lines.
        RunLatestLongJob(
            this, m_latest, [path = localPath()] { return DecodeLocalBook(path); },
            [this](TLoadedList list) { Decoded(std::move(list)); });
        return;
    }
    // The token is taken before the call; an answer that arrives after a newer Load is ignored.
    const TLatestOnly::TToken token = m_latest.Next();
    // The session decodes the list on a pool thread, straight into the view's rows.
    TServiceAction<TLoadedList> action{GetPhoneFromAddressBookAction(m_id, {}).form,
                                       [](const QByteArray& answer, TLoadedList& list) {
                                           list = DecodeOnlineBook(answer);
                                           TAnswer decoded;
                                           // The list's own code decides success, so an error code
                                           // inside the decoded list fails the call.
                                           decoded.ok = list.code == 0;
                                           decoded.code = list.code;
                                           decoded.text = list.text;
                                           return decoded;
                                       }};
    m_session.Call<TLoadedList>(this, std::move(action),
                                [this, token](const TResult<TLoadedList>& result) {
                                    if (!m_latest.IsLatest(token))
                                        return;
                                    // The value is copied, then its code and text are replaced by
                                    // the result's code and service text.
                                    TLoadedList list = result.value;
                                    list.code = result.code;
                                    list.text = result.serviceText;
                                    Decoded(std::move(list));
                                });
}

void TBookSource::Decoded(TLoadedList list) {
    // An online book without phones is reported as an empty list with no error, unless m_tellEmpty
    // asks to be told.
    if (online() && !m_tellEmpty && (list.code == kNoDataCode || list.code == kNoPhonesCode)) {
        list.code = 0;
        list.text.clear();
    }
    Q_EMIT loaded(list);
}

void TBookSource::Begin() {
    // Each change takes a fresh token, so only the latest change's answers are emitted. m_cancel
    // is cleared so that a failure in an earlier chunk run does not stop this one.
    m_change = m_changes.Next();
    m_changing = true;
    m_cancel = false;
}

void TBookSource::End() {
    m_changing = false;
    // Every branch of every change method reaches End once, whether it succeeds or not, so
    // changeDone is emitted even for a stale change.
    Q_EMIT changeDone();
}

template <class Work, class Done> void TBookSource::OnWorker(Work work, Done done) {
    RunLongJob(this, std::move(work),
               [this, token = m_change, done = std::move(done)](auto result) mutable {
                   // done runs only for the latest change, but the result is freed and End is
                   // called either way.
                   if (m_changes.IsLatest(token))
                       done(result);
                   FreeChangeOnWorker(std::move(result));
                   End();
               });
}

void TBookSource::WriteFailed(TBookChange& change, const QString& path) {
    // Worker closures that do not capture this call this function. "%s" in the text is replaced by
    // the path with native separators.
    change.code = kFileErrorCode;
    change.text = LangString(QStringLiteral("PhoneBook"), QStringLiteral("ErrWriteFile"),
                             QStringLiteral("Cannot write the file %s."))
                      .replace(QStringLiteral("%s"), QDir::toNativeSeparators(path));
}

void TBookSource::SendChunks(int steps, TChunkSend send, std::function<void()> finished) {
    // With zero steps, no chunksStarted is emitted and finished runs at once, because index 0
    // already reaches steps.
    if (steps > 0)
        Q_EMIT chunksStarted(steps);
    // Shared by the chain of answers: each one starts the next chunk.
    auto next = std::make_shared<std::function<void(int)>>();
    *next = [this, steps, send = std::move(send), finished = std::move(finished),
             weak = std::weak_ptr<std::function<void(int)>>(next)](int index) {
        // A run cancelled by a failed chunk stops before the next send but still calls finished,
        // so End still follows.
        if (m_cancel || index >= steps) {
            finished();
            return;
        }
        // The function holds only a weak pointer to itself, so it forms no cycle. Each pending
        // answer holds the strong pointer locked here, and that keeps the chain alive until the
        // last answer has handed back.
        const auto again = weak.lock();
        send(index, [this, again, index](bool ok) {
            // Emitted once per answered chunk, whether it succeeded or failed.
            Q_EMIT chunkDone(ok);
            // A failed chunk ends the run: the ones after it are not sent.
            if (!ok)
                m_cancel = true;
            // A fresh stack for the next request.
            HandBack(this, [again, index] { (*again)(index + 1); });
        });
    };
    (*next)(0);
}

void TBookSource::Add(QStringList phones, QStringList names, bool values, const TPhoneList& rows,
                      const TBookColumns& extra) {
    // Begin runs before the worker starts, so the token captured below belongs to this change.
    Begin();
    const QString path = localPath();
    // The repeat check, and a local book's rows and file, on a worker: a
    // million phones would hold the window for seconds.
    struct TAdding {
        QStringList phones;
        QStringList names;
        TBookChange change;
    };
    RunLongJob(
        this,
        [phones = std::move(phones), names = std::move(names), rows = rows, extra = extra, values,
         path]() mutable {
            TAdding out;
            // Phones already in rows are removed from phones, together with their names; the
            // number removed is reported as repeats.
            out.change.repeats = DropKnownPhones(rows.Phones, phones, names);
            // Only a local book with new phones is written here. An online book, or a call with
            // nothing new, hands the lists back for sending.
            if (!path.isEmpty() && !phones.isEmpty()) {
                AppendBookRows(rows, extra, phones, names, values);
                // The whole book is rewritten, not appended to. added counts the phones even when
                // the write fails.
                out.change.taken = WriteBookLines(path, BookLines(rows, extra));
                out.change.shown = true;
                out.change.added = phones.size();
                if (!out.change.taken)
                    WriteFailed(out.change, path);
                // The updated rows and columns go to the view to swap in.
                out.change.rows = std::make_shared<TPhoneList>(std::move(rows));
                out.change.extra = std::make_shared<TBookColumns>(std::move(extra));
            } else {
                // What the service is sent; the worker's copies go with the task.
                out.phones = std::move(phones);
                out.names = std::move(names);
            }
            return out;
        },
        [this, token = m_change](TAdding adding) {
            // A stale change, or one with nothing to send, ends here; a local book always has
            // nothing to send. The result is emitted only for the latest change.
            if (!m_changes.IsLatest(token) || adding.phones.isEmpty()) {
                if (m_changes.IsLatest(token))
                    Q_EMIT added(adding.change);
                FreeChangeOnWorker(std::move(adding.change));
                End();
                return;
            }
            // The list form, in chunks: as few requests as the body size allows.
            auto change = std::make_shared<TBookChange>(std::move(adding.change));
            change->sent = true;
            // Held by the chain of answers until the last one; then freed on a
            // worker, not with the chain on the UI thread.
            auto sent = std::make_shared<TAdding>(std::move(adding));
            SendChunks(
                Steps(sent->phones.size()),
                [this, sent, change](int index, std::function<void(bool)> next) {
                    // Phones and names are cut over the same range, so they stay paired: index 2
                    // takes items 10000 to 14999.
                    const qsizetype first = qsizetype(index) * s_chunk;
                    const QStringList chunk = sent->phones.mid(first, s_chunk);
                    m_session.Call<QString>(
                        this,
                        AddPhoneToAddressBookAction(m_id, chunk, sent->names.mid(first, s_chunk)),
                        [change, size = chunk.size(), next](const TResult<QString>& result) {
                            // An answer without the phone id still took the phones.
                            const bool ok = result.ok || result.code == kNewIdMissingCode;
                            // added grows with each taken chunk. Because a failure cancels the
                            // chunks after it, a failed run ends with that chunk's code and text.
                            if (ok) {
                                change->added += size;
                                change->code = 0;
                                change->text.clear();
                            } else {
                                change->code = result.code;
                                change->text = result.serviceText;
                            }
                            next(ok);
                        });
                },
                [this, change, token, sent] {
                    FreeOnWorker(std::move(*sent));
                    // The add counts as taken when any chunk took phones, even if a later chunk
                    // failed; a taken add also asks the view to reload.
                    change->taken = change->added > 0;
                    change->reload = change->taken;
                    if (m_changes.IsLatest(token))
                        Q_EMIT added(*change);
                    End();
                });
        });
}

void TBookSource::AddOne(int record, const QString& phone, const TPhoneList& rows,
                         const TBookColumns& extra, const QString& variables) {
    Begin();
    const QString path = localPath();
    // The local branch writes rows and extra as they were passed; phone and variables are used
    // only for the service.
    if (!path.isEmpty()) {
        OnWorker(
            [path, lines = BookLines(rows, extra)] {
                TBookChange change;
                change.shown = true;
                change.taken = WriteBookLines(path, lines);
                if (!change.taken)
                    WriteFailed(change, path);
                return change;
            },
            [this, record](const TBookChange& change) { Q_EMIT addedOne(record, change); });
        return;
    }
    m_session.Call<QString>(this, AddPhoneToAddressBookAction(m_id, phone, variables),
                            [this, record, token = m_change](const TResult<QString>& result) {
                                TBookChange change;
                                // The service must return the new id. A success with an empty
                                // value is not taken and gets kNewIdMissingCode, whereas Add
                                // counts that code as success.
                                change.taken = result.ok && !result.value.isEmpty();
                                change.shown = change.taken;
                                change.id = result.value;
                                if (!change.taken) {
                                    change.code = result.ok ? kNewIdMissingCode : result.code;
                                    change.text = result.serviceText;
                                }
                                if (m_changes.IsLatest(token))
                                    Q_EMIT addedOne(record, change);
                                End();
                            });
}

void TBookSource::Edit(int record, const QString& phoneId, const QString& phone,
                       const QString& variables, const TPhoneList& rows,
                       const TBookColumns& extra) {
    Begin();
    const QString path = localPath();
    if (!path.isEmpty()) {
        // The list shows the edit at once; the file follows on a worker.
        TBookChange shown;
        // This signal carries no write outcome; that arrives later through saved.
        shown.shown = true;
        shown.id = phoneId;
        shown.phone = phone;
        shown.variables = variables;
        Q_EMIT edited(record, shown);
        OnWorker(
            [path, rows = rows, extra = extra, record, phone, variables]() mutable {
                // The row is set on the closure's copy; the caller's rows stay unchanged.
                SetRow(rows, extra, record, phone, variables);
                TBookChange change;
                change.taken = WriteBookLines(path, BookLines(rows, extra));
                if (!change.taken)
                    WriteFailed(change, path);
                return change;
            },
            [this](const TBookChange& change) { Q_EMIT saved(change); });
        return;
    }
    m_session.Call<bool>(
        this, EditPhoneAction(phoneId, phone, variables),
        [this, record, phoneId, phone, variables, token = m_change](const TResult<bool>& result) {
            if (m_changes.IsLatest(token))
                Q_EMIT edited(record, Edited(result, phoneId, phone, variables));
            End();
        });
}

void TBookSource::EditPhones(std::vector<TPhoneEdit> edits, const TPhoneList& rows,
                             const TBookColumns& extra) {
    Begin();
    // A row changed or gone since the edits were chosen is left as it is.
    std::erase_if(edits, [&rows](const TPhoneEdit& edit) {
        // A row counts as changed when its phone no longer equals edit.phone.
        return edit.record < 0 || edit.record >= rows.Count() ||
               rows.Phones.at(edit.record) != edit.phone;
    });
    const QString path = localPath();
    if (!path.isEmpty()) {
        OnWorker(
            [path, rows = rows, extra = extra, edits = std::move(edits)]() mutable {
                TBookChange change;
                change.rewritten.reserve(edits.size());
                for (const TPhoneEdit& edit : edits) {
                    // Only each row's phone changes before the file is written. change.rows
                    // carries the new phones back, while extra is written unchanged and not handed
                    // back.
                    rows.Phones[edit.record] = edit.newPhone;
                    change.rewritten.push_back(edit.record);
                }
                change.shown = true;
                change.taken = WriteBookLines(path, BookLines(rows, extra));
                if (!change.taken)
                    WriteFailed(change, path);
                change.rows = std::make_shared<TPhoneList>(std::move(rows));
                return change;
            },
            [this](const TBookChange& change) { Q_EMIT rewritten(change); });
        return;
    }
    // The service edits one phone a request: each edit is a step of its own.
    auto sending = std::make_shared<std::vector<TPhoneEdit>>(std::move(edits));
    // With zero edits, End follows at once. A refused edit cancels the edits after it.
    SendChunks(
        int(sending->size()),
        [this, sending, token = m_change](int index, std::function<void(bool)> next) {
            const TPhoneEdit& edit = sending->at(size_t(index));
            m_session.Call<bool>(this, EditPhoneAction(edit.id, edit.newPhone, edit.variables),
                                 [this, edit, token, next](const TResult<bool>& result) {
                                     const TBookChange change =
                                         Edited(result, edit.id, edit.newPhone, edit.variables);
                                     if (m_changes.IsLatest(token))
                                         Q_EMIT edited(edit.record, change);
                                     next(change.taken);
                                 });
        },
        [this] { End(); });
}

void TBookSource::Remove(std::vector<int> records, const TPhoneList& rows,
                         const TBookColumns& extra) {
    Begin();
    const QString path = localPath();
    if (!path.isEmpty()) {
        OnWorker(
            [rows = rows, extra = extra, records = std::move(records), path]() mutable {
                TBookChange change;
                change.removed = std::move(records);
                // Marked gets the row count; exceptions are counted on the rows that remain.
                DropMarkedRows(rows, extra, Marked(rows.Count(), change.removed));
                change.exceptions = CountExceptions(rows);
                change.taken = WriteBookLines(path, BookLines(rows, extra));
                change.shown = true;
                if (!change.taken)
                    WriteFailed(change, path);
                change.rows = std::make_shared<TPhoneList>(std::move(rows));
                change.extra = std::make_shared<TBookColumns>(std::move(extra));
                return change;
            },
            [this](const TBookChange& change) { Q_EMIT removed(change); });
        return;
    }
    // Each id with its record, gathered on a worker (a million of them would
    // hold the window): an answered chunk hands back its own records.
    struct TSending {
        QStringList ids;
        std::vector<int> records;
    };
    RunLongJob(
        this,
        [ids = rows.IDs, records = std::move(records)] {
            auto sending = std::make_shared<TSending>();
            for (const int record : records) {
                const QString& id = ids.at(record);
                // Records without an id (empty or "0") are not sent, so they never appear in a
                // removed change.
                if (!id.isEmpty() && id != kZero) {
                    sending->ids.append(id);
                    // ids and records stay parallel, index for index, so each answered chunk can
                    // find its own records.
                    sending->records.push_back(record);
                }
            }
            return sending;
        },
        [this, token = m_change](std::shared_ptr<TSending> sending) {
            SendChunks(
                Steps(sending->ids.size()),
                [this, sending, token](int index, std::function<void(bool)> next) {
                    const qsizetype first = qsizetype(index) * s_chunk;
                    const QStringList chunk = sending->ids.mid(first, s_chunk);
                    m_session.Call<bool>(this, DelPhoneFromAddressBookGroupAction(m_id, chunk),
                                         [this, sending, token, first, size = chunk.size(),
                                          next](const TResult<bool>& result) {
                                             TBookChange change;
                                             // "false" leaves the phones on the service: their rows
                                             // stay.
                                             change.taken = result.ok && result.value;
                                             change.shown = change.taken;
                                             if (change.taken) {
                                                 // Only the phones of this request are gone from
                                                 // the service.
                                                 const auto begin =
                                                     sending->records.cbegin() + first;
                                                 // With s_chunk 5000, an answered chunk 1 of 3000 ids
                                                 // reports the records at positions 5000 to 7999.
                                                 change.removed.assign(begin, begin + size);
                                             } else {
                                                 change.code =
                                                     result.ok ? kRefusedNoCode : result.code;
                                                 change.text = result.serviceText;
                                             }
                                             // A list cleared or loaded anew meanwhile holds other
                                             // rows.
                                             if (m_changes.IsLatest(token))
                                                 Q_EMIT removed(change);
                                             // A refused chunk cancels the chunks after it.
                                             next(change.taken);
                                         });
                },
                [this, sending] {
                    // Not with the chain on the UI thread: a million ids.
                    FreeOnWorker(std::move(*sending));
                    End();
                });
        });
}
