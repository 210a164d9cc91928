#pragma once

#include "phonelistio.h"
#include "spreadsheetreader.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

// What an import gives: the phone book window's rows or the add-phones
// dialog's phones.
enum class TImportWhat { Rows, Phones };

struct TImportResult {
    TReadStatus status = TReadStatus::Ok;
    QString error; // names the file
    QStringList items;
};
Q_DECLARE_METATYPE(TImportResult)

// Carries the worker's news to a job with queued connections, which Qt drops
// when the job is gone. Used by TImportJob only.
class TImportRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void Progress(int percent);
    void Finished(const TImportResult& result);
};

// One import read on a worker thread, so a long file never holds up the window.
// Progress (0-100, or -1 while the share is unknown) and the result arrive on
// the thread that started it. A job destroyed before the end (its view closed)
// cancels the read and its result is dropped.
class TImportJob : public QObject {
    Q_OBJECT
public:
    static TImportJob* Start(QObject* owner, const QString& path, TListKind kind, TImportWhat what);
    ~TImportJob() override;

    // Stops the read at its next progress point; Finished then reports Cancelled.
    void Cancel();

Q_SIGNALS:
    void Progress(int percent);
    void Finished(const TImportResult& result);

private:
    explicit TImportJob(QObject* owner);
    std::shared_ptr<std::atomic_bool> m_cancel;
};

// The read itself, on the calling thread; what the job runs.
TImportResult RunImport(const QString& path, TListKind kind, TImportWhat what,
                        const TReadProgress& progress = {});
