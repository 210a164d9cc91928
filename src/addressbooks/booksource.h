#pragma once

#include "addressbooks/phonelistrows.h"
#include "core/handback.h"
#include "service/session.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// What a change did to a book, as its view shows it.
struct TBookChange {
    // The whole rows from now on, when the source made them on a worker (a local
    // book's add or removal); the view swaps them in. Null otherwise.
    std::shared_ptr<TPhoneList> rows;
    std::shared_ptr<TBookColumns> extra;
    int exceptions = 0;
    // Records gone from the book, numbered as the rows were when the change
    // began: a view keeps every row's index until the change is over.
    std::vector<int> removed;
    std::vector<int> rewritten; // records whose phone a local book's EditPhones set
    qsizetype added = 0;        // phones the book took
    qsizetype repeats = 0;      // phones left out as the book has them already
    QString id;                 // an added phone's id on the service
    // The change is in the book (the service took it, or the file was written).
    bool taken = false;
    // The view keeps the change: taken, or a local book whose write failed (the
    // list shows it and the next save writes it again).
    bool shown = false;
    // Went to the service (an online book's add, even one cancelled or refused).
    bool sent = false;
    // Added rows that live on the service only: load the book to show them.
    bool reload = false;
    // An edited row as the book has it now: its phone and variables.
    QString phone;
    QString variables;
    int code = 0; // 0, or why the change was not taken, with its text
    QString text;
};

// A row's phone put another way (a national number written in international
// form): the phone the row had when it was chosen, and what it becomes.
struct TPhoneEdit {
    int record = 0;
    QString id;        // the phone's id on the service; an online book's only
    QString phone;     // as the row has it; a row that changed since is left
    QString newPhone;  // as the book keeps it (and the service is sent it)
    QString variables; // sent along by an online book, as they are
};

// One book's rows, wherever the book is: a local book's file (id "0") or an
// online book on the service. Loads, and writes changes the same way for
// both: a local book's whole file through the book store's safe save, an
// online book's phones through the add, edit and delete requests, in chunks
// of s_chunk phones. Reading, decoding and writing run off the UI thread; a
// load or change that a later Open, Load or Drop overtook is not handed back.
// One change at a time. UI thread.
class TBookSource : public QObject {
    Q_OBJECT
public:
    explicit TBookSource(QObject* parent = nullptr);

    // The book the next Load reads and the next change writes; a load or
    // change under way becomes stale.
    void Open(const TServiceSession& session, const QString& id, const QString& name);
    // For a caller that holds the account as its login and password.
    void Open(const QString& login, const QString& password, const QString& id,
              const QString& name) {
        Open(TServiceSession(login, password), id, name);
    }
    bool online() const { return m_id != QStringLiteral("0"); }
    // The local book's file; empty for an online book.
    QString localPath() const;

    // Ends with loaded, unless a later Load or Drop came first. An online book
    // without phones is an empty list, not an error; a local file that cannot
    // be read is an empty list marked unreadable, with its error.
    void Load();
    // An online book without phones loads as the service's answer, its code
    // kept, for a view that tells it so.
    void TellEmptyBook(bool tell) { m_tellEmpty = tell; }
    // Makes a load or change under way stale (the list was cleared or closed).
    void Drop();

    // Phones with names (or an import's values: the name and the further
    // columns) past the ones `rows` has. A local book gets them appended to
    // rows and written; an online book, in chunks. Ends with added.
    void Add(QStringList phones, QStringList names, bool values, const TPhoneList& rows,
             const TBookColumns& extra);
    // One phone of a new row (record, without an id yet), with the variables
    // an online book gets for it. Ends with addedOne.
    void AddOne(int record, const QString& phone, const TPhoneList& rows, const TBookColumns& extra,
                const QString& variables = {});
    // Row `record` (id `phoneId`) made phone and variables (its values: the
    // name and the further columns); a local book is written from rows and
    // extra with the row set. Ends with edited; a local book's list shows
    // the edit at once, and its file's write ends with saved.
    void Edit(int record, const QString& phoneId, const QString& phone, const QString& variables,
              const TPhoneList& rows, const TBookColumns& extra);
    // Many rows' phones rewritten at once, their other values kept. A local
    // book's rows are set in one pass and written once, handed back whole by
    // rewritten; an online book's go one edit request each (the service edits
    // one phone a request), each taken one handed back by edited as Edit
    // does. A refused request or Cancel stops the rest. Ends with changeDone.
    void EditPhones(std::vector<TPhoneEdit> edits, const TPhoneList& rows,
                    const TBookColumns& extra);
    // Removes records (any order) from the book: a local book's rest is made
    // and written, an online book's phones are deleted chunk by chunk, each
    // answered chunk's records handed back by removed. Ends with changeDone.
    void Remove(std::vector<int> records, const TPhoneList& rows, const TBookColumns& extra);
    // Sends no further chunk; the one under way is still handed back.
    void Cancel() { m_cancel = true; }
    bool changing() const { return m_changing; }

    // Phones per add request and ids per delete request.
    static int s_chunk;

Q_SIGNALS:
    void loaded(const TLoadedList& list);
    // An online change goes out in `steps` chunks; chunkDone after each.
    void chunksStarted(int steps);
    void chunkDone(bool ok);
    void added(const TBookChange& change);
    void addedOne(int record, const TBookChange& change);
    void edited(int record, const TBookChange& change);
    void saved(const TBookChange& change);
    // A local book's rewritten phones: its rows, whole.
    void rewritten(const TBookChange& change);
    void removed(const TBookChange& change);
    // The change started last is over (after its last signal above), also
    // when it became stale.
    void changeDone();

private:
    void Decoded(TLoadedList list);
    // Runs work on a worker for the current change; done with its result
    // unless the change became stale.
    template <class Work, class Done> void OnWorker(Work work, Done done);
    // Sends `steps` chunks through send(index, next), next(ok) after each.
    using TChunkSend = std::function<void(int index, std::function<void(bool ok)> next)>;
    void SendChunks(int steps, TChunkSend send, std::function<void()> finished);
    void Begin();
    void End();
    // A failed write's change, told as the book store's error for path.
    static void WriteFailed(TBookChange& change, const QString& path);

    TServiceSession m_session;
    QString m_id = QStringLiteral("0");
    QString m_name;
    TLatestOnly m_latest;  // loads
    TLatestOnly m_changes; // changes: Open or Drop makes them stale
    TLatestOnly::TToken m_change;
    bool m_changing = false;
    bool m_cancel = false;
    bool m_tellEmpty = false;
};

Q_DECLARE_METATYPE(TBookChange)
