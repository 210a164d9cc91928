/*
 * Runs an import read off the window's thread and carries its progress and result back. Start
 * makes the job under its owner and queues a worker on the global pool that calls RunImport. The
 * worker reaches the job only through the relay's queued signals and a shared cancel flag, which
 * Cancel and the destructor set. The progress callback answers false once that flag is set, and
 * that answer is how the read learns to stop.
 */
#include "importjob.h"

#include <QThreadPool>

TImportResult RunImport(const QString& path, TListKind kind, TImportWhat what,
                        const TReadProgress& progress) {
    TImportResult result;
    TReadResult read;
    if (kind == TListKind::Spreadsheet)
        result.items = what == TImportWhat::Rows ? ReadRowsFromSpreadsheet(path, &read, progress)
                                                 : ReadPhonesFromSpreadsheet(path, &read, progress);
    else if (what == TImportWhat::Rows)
        result.items = ReadRowsFromCsv(path, &read, progress);
    else
        read = ReadPhonesFromCsv(path, result.items, progress);
    result.status = read.status;
    result.error = read.error;
    // A read that did not end Ok hands back no items, so a failed or cancelled read never leaves
    // partial rows.
    if (!read.Ok())
        result.items.clear();
    return result;
}

TImportJob::TImportJob(QObject* owner)
    : QObject(owner), m_cancel(std::make_shared<std::atomic_bool>(false)) {}

TImportJob::~TImportJob() {
    Cancel();
}

void TImportJob::Cancel() {
    m_cancel->store(true);
}

TImportJob* TImportJob::Start(QObject* owner, const QString& path, TListKind kind,
                              TImportWhat what) {
    auto* job = new TImportJob(owner);
    // The relay only sends, never receives events, so the worker may end its life.
    const auto relay = std::make_shared<TImportRelay>();
    relay->moveToThread(nullptr);
    connect(relay.get(), &TImportRelay::Progress, job, &TImportJob::Progress, Qt::QueuedConnection);
    connect(relay.get(), &TImportRelay::Finished, job, &TImportJob::Finished, Qt::QueuedConnection);
    const auto cancel = job->m_cancel;
    // The shared pool, so the threads are accounted for when the program ends.
    QThreadPool::globalInstance()->start([relay, cancel, path, kind, what] {
        // -2 matches neither a percentage nor -1, so the first report is always sent.
        int shown = -2;
        const auto progress = [relay, cancel, &shown](int percent) {
            if (percent != shown) {
                shown = percent;
                Q_EMIT relay->Progress(percent);
            }
            return !cancel->load();
        };
        // A spreadsheet starts at 0; any other file starts at -1, the unknown share.
        progress(kind == TListKind::Spreadsheet ? 0 : -1);
        TImportResult result = RunImport(path, kind, what, progress);
        // A read that ended Ok after a cancel request is still reported Cancelled, with its items
        // dropped.
        if (cancel->load() && result.status == TReadStatus::Ok) {
            result.status = TReadStatus::Cancelled;
            result.items.clear();
        }
        Q_EMIT relay->Finished(result);
    });
    return job;
}
