/*
 * Runs a TBookUpload as a chain of callbacks, so only one book is in progress at a time. Start may
 * first fetch the online book names. NextBook then reads the book at the head of m_queue on a
 * worker, Create makes its online book, SendRows sends the rows, and MoveAside takes the file out
 * of the book folder and goes back to NextBook. m_name always names the book at m_queue.first().
 * Fail is the one error exit and either stops the run or drops the book and goes on. Finish is the
 * only place a run ends.
 */
#include "addressbooks/bookupload.h"

#include "addressbooks/bookstore.h"
#include "addressbooks/importcontacts.h"
#include "core/errortexts.h"
#include "service/actions/api3_addphonetoaddressbook.h"
#include "service/actions/api3_createaddressbook.h"
#include "service/actions/api3_getaddressbook.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace {
// The service's answer for an account without online books.
constexpr int kNoBooksCode = 208;
} // namespace

TBookUpload::TBookUpload(const TServiceSession& session, QObject* parent)
    : QObject(parent), m_session(session) {}

void TBookUpload::Start(const QStringList& names, TOptions options) {
    // A second Start during a run is ignored, not queued.
    if (m_running)
        return;
    m_options = options;
    m_queue = names;
    m_onlineNames.clear();
    m_failed = false;
    m_running = true;
    // The list fetch is skipped when there is nothing to upload or no need to avoid online names.
    // An empty queue reaches Finish(AllUploaded) through NextBook.
    if (m_queue.isEmpty() || !m_options.avoidOnlineNames) {
        NextBook();
        return;
    }
    // Set here so that a failed list fetch is reported under the first book's name.
    m_name = m_queue.first();
    m_session.Call<TPhoneBookList>(this, GetAddressBookAction({}),
                                   [this](const TResult<TPhoneBookList>& result) {
                                       // Code 208 is an account without online books, not an
                                       // error, so the run goes on with the names the result
                                       // carries.
                                       if (!result.ok && result.code != kNoBooksCode) {
                                           Fail(TStep::List, result.code, result.serviceText);
                                           return;
                                       }
                                       m_onlineNames = result.value.Names;
                                       NextBook();
                                   });
}

void TBookUpload::NextBook() {
    if (m_queue.isEmpty()) {
        Finish(m_failed ? TOutcome::SomeFailed : TOutcome::AllUploaded);
        return;
    }
    m_name = m_queue.first();
    Q_EMIT bookStarted(m_name);
    // Read first: a book that cannot be read gets no empty online twin.
    RunLongJob(
        this,
        [path = BookFilePath(m_session.Login(), m_name)] {
            TRead read;
            const QStringList rows = ReadBookLines(path, &read.ok, &read.error);
            // SplitBookRows gives one phone and one variables entry per row, kept aligned. The "+"
            // is taken out of each phone before sending.
            SplitBookRows(rows, &read.phones, &read.variables);
            for (QString& phone : read.phones)
                phone.remove(u'+');
            return read;
        },
        [this](TRead read) { Create(std::move(read)); });
}

void TBookUpload::Create(TRead read) {
    if (!read.ok) {
        Fail(TStep::Read, kFileErrorCode, read.error);
        return;
    }
    m_rows = std::move(read);
    QString onlineName = m_name;
    // A taken name gets NewBookName() appended. The loop goes on over the remaining entries, now
    // comparing them with the suffixed name.
    for (const QString& taken : std::as_const(m_onlineNames))
        if (taken == onlineName)
            onlineName += NewBookName();
    m_session.Call<QString>(this, CreateAddressBookAction(onlineName, QString()),
                            [this, onlineName](const TResult<QString>& result) {
                                if (!result.ok || result.value.isEmpty()) {
                                    // A success with an empty id is a failure with
                                    // kNewIdMissingCode, because the rows cannot be sent without
                                    // the id.
                                    Fail(TStep::Create, result.ok ? kNewIdMissingCode : result.code,
                                         result.serviceText);
                                    return;
                                }
                                // The online book now exists under this name; a later book must not
                                // reuse it.
                                m_onlineNames.append(onlineName);
                                Q_EMIT bookCreated(m_name, onlineName, result.value);
                                SendRows(result.value);
                            });
}

void TBookUpload::SendRows(const QString& id) {
    // A book without phones is done once its online book exists.
    if (m_rows.phones.isEmpty()) {
        MoveAside();
        return;
    }
    // std::exchange leaves m_rows empty while the request is pending, so the rows are held only by
    // the request.
    const TRead rows = std::exchange(m_rows, {});
    m_session.Call<QString>(this, AddPhoneToAddressBookAction(id, rows.phones, rows.variables),
                            [this](const TResult<QString>& result) {
                                // An answer without the phone id still took the phones.
                                if (!result.ok && result.code != kNewIdMissingCode) {
                                    Fail(TStep::Rows, result.code, result.serviceText);
                                    return;
                                }
                                MoveAside();
                            });
}

void TBookUpload::MoveAside() {
    // Only now are the rows on the service: the file may leave the book folder.
    const QString path = BookFilePath(m_session.Login(), m_name);
    QFile file(path);
    // An empty path: the temporary folder is gone, and the file would land in
    // the working folder.
    const QString aside = QDir::tempPath();
    // The file is renamed into the temporary folder under a fresh time-based name, so files moved
    // aside never collide.
    const bool moved = !aside.isEmpty() &&
                       file.rename(QDir(aside).filePath(NewBookName() + QStringLiteral(".txt")));
    // When it cannot be moved aside it goes, or it would be uploaded again.
    if (!moved && !file.remove()) {
        Fail(TStep::Move, kFileErrorCode, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return;
    }
    // Only after the file is gone does the book leave the queue, and only then does the next book
    // start.
    m_queue.removeFirst();
    Q_EMIT bookUploaded(m_name);
    NextBook();
}

void TBookUpload::Fail(TStep step, int code, const QString& text) {
    // Clears rows already read, so a failed book's data is not kept into the next book.
    m_rows = {};
    Q_EMIT bookFailed(m_name, step, code, text);
    if (step == TStep::List || step == TStep::Create || !m_options.goOnAfterFailure) {
        Finish(TOutcome::Stopped);
        return;
    }
    // When going on, m_failed makes the final outcome SomeFailed, and the failed book is dropped
    // from the queue with its file still in place.
    m_failed = true;
    m_queue.removeFirst();
    NextBook();
}

void TBookUpload::Finish(TOutcome outcome) {
    m_running = false;
    Q_EMIT finished(outcome);
}
