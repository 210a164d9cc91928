#pragma once

#include "core/handback.h"
#include "service/session.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Uploads local books of an account, one after the other: reads the book on a
// worker, creates its online book, sends its rows in one request and only then
// moves the file out of the book folder (to the temporary folder, or deletes
// it when it cannot be moved there). A book that cannot be read gets no online
// twin; a book whose rows were refused or lost keeps its file, so nothing is
// lost and the user can try again. UI thread; the views only connect to it.
class TBookUpload : public QObject {
    Q_OBJECT
public:
    enum class TStep { List, Read, Create, Rows, Move };
    enum class TOutcome {
        AllUploaded, // every book is online and its file gone
        SomeFailed,  // went on past failed books (each reported by bookFailed)
        Stopped,     // stopped at the failure bookFailed reported
    };
    Q_ENUM(TStep)
    Q_ENUM(TOutcome)
    struct TOptions {
        // A book named like an online book gets a new name's suffix (the
        // account's book list is fetched first).
        bool avoidOnlineNames = false;
        // Go on with the next book after a book failed to be read, sent or
        // moved. A refused or lost book list or creation always stops.
        bool goOnAfterFailure = false;
    };

    explicit TBookUpload(const TServiceSession& session, QObject* parent = nullptr);

    // `names`: local books, in the order they are uploaded. Ends with
    // finished, also for an empty list. Not while running.
    void Start(const QStringList& names, TOptions options);
    bool running() const { return m_running; }

Q_SIGNALS:
    void bookStarted(const QString& name);
    // The online book for local book `name` exists as `onlineName` with `id`.
    void bookCreated(const QString& name, const QString& onlineName, const QString& id);
    void bookUploaded(const QString& name);
    // code and the service's text (or why the file failed), as the error line
    // shows them.
    void bookFailed(const QString& name, TBookUpload::TStep step, int code, const QString& text);
    void finished(TBookUpload::TOutcome outcome);

private:
    struct TRead {
        bool ok = true;
        QString error;
        QStringList phones;
        QStringList variables;
    };

    void NextBook();
    void Create(TRead read);
    void SendRows(const QString& id);
    void MoveAside();
    void Fail(TStep step, int code, const QString& text);
    void Finish(TOutcome outcome);

    TServiceSession m_session;
    TOptions m_options;
    QStringList m_queue;
    QStringList m_onlineNames;
    QString m_name; // the book being uploaded
    TRead m_rows;
    bool m_failed = false;
    bool m_running = false;
};
