/*
 * A thin SQLite layer with four parts. TSqlDb owns one connection and a cache of prepared
 * statements keyed by the SQL pointer. TSqlQuery borrows one cached statement for a single bind,
 * step and read. TSqlTransaction wraps BEGIN IMMEDIATE and rolls back when it leaves scope, and
 * TSqlPool lends whole connections through TLease. A query must end before the same SQL is fetched
 * again on that connection, since both would share one statement; the pool's mutex guards only its
 * idle list and open count.
 */
#include "sandbox/sqlite.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TSqlQuery::~TSqlQuery() {
    // Resetting here ends any read the caller left half done; the bindings stay until the next
    // Query clears them.
    sqlite3_reset(m_stmt);
}

TSqlQuery& TSqlQuery::Bind(int index, qint64 value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

TSqlQuery& TSqlQuery::Bind(int index, const QString& value) {
    // toUtf8 yields a QByteArray, so this call goes to the QByteArray overload.
    return Bind(index, value.toUtf8());
}

TSqlQuery& TSqlQuery::Bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view's storage may go away once Bind
    // returns.
    sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

TSqlQuery& TSqlQuery::Bind(int index, const QByteArray& value) {
    sqlite3_bind_text64(m_stmt, index, value.constData(), sqlite3_uint64(value.size()),
                        SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

TSqlQuery& TSqlQuery::BindNull(int index) {
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool TSqlQuery::Next() {
    // SQLITE_DONE and any error end a loop the same way, so a caller cannot tell an empty result
    // from a failed step here.
    return sqlite3_step(m_stmt) == SQLITE_ROW;
}

bool TSqlQuery::Exec() {
    const int rc = sqlite3_step(m_stmt);
    // A statement that yields a row also counts as run, though only its first step is taken.
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

qint64 TSqlQuery::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString TSqlQuery::Text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives a null pointer and zero bytes, and so an empty string.
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column));
}

std::string_view TSqlQuery::Utf8(int column) const {
    // The view points into SQLite's own buffer and stays valid only until the statement is stepped
    // again, reset, or reset by the query's destructor.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, column)))
             : std::string_view();
}

bool TSqlQuery::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

TSqlDb::~TSqlDb() {
    Close();
}

bool TSqlDb::Open(const QString& path) {
    Close();
    // An empty path opens a private in-memory database instead of a file.
    const QByteArray name = path.isEmpty() ? QByteArray(":memory:") : path.toUtf8();
    // Accounts, numbers and message texts: the owner's alone, whatever the
    // umask. SQLite gives its journal the mode of the database file.
    if (!path.isEmpty()) {
        // Creating the file first, owner read-write and refusing a symlink, fixes its mode before
        // SQLite opens it; fchmod also tightens a file that already existed. A failure here is
        // left for sqlite3_open_v2 to report.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            ::fchmod(fd, S_IRUSR | S_IWUSR);
            ::close(fd);
        }
    }
    // A failed open can still leave a handle in m_db, which LastError reads and Close later
    // releases.
    if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(m_db, 5000);
    return true;
}

void TSqlDb::Close() {
    // Statements are finalized before the connection closes, or sqlite3_close refuses with
    // SQLITE_BUSY.
    for (auto& [sql, stmt] : m_cache)
        sqlite3_finalize(stmt);
    m_cache.clear();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

QString TSqlDb::LastError() const {
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("not open");
}

bool TSqlDb::Script(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

TSqlQuery TSqlDb::Query(const char* sql) {
    // The map compares pointers, not text, so each distinct literal gets its own statement, and
    // the text must outlive the cache.
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
            SQLITE_OK) {
            // A statement of ours that does not compile is a bug, not bad input.
            qFatal("sandbox: bad SQL %s: %s", sql, sqlite3_errmsg(m_db));
        }
        it = m_cache.emplace(sql, stmt).first;
    }
    // Reset and clear before every use so no position or value from the last use carries over; an
    // unbound parameter reads as NULL.
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    // TSqlQuery cannot be copied; returning a prvalue needs neither a copy nor a move.
    return TSqlQuery(it->second);
}

qint64 TSqlDb::LastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

int TSqlDb::Changes() const {
    return sqlite3_changes(m_db);
}

TSqlTransaction::TSqlTransaction(TSqlDb& db) : m_db(db) {
    // IMMEDIATE takes the write lock at once, so a read-then-write transaction never fails when
    // upgrading its lock; the busy timeout bounds the wait.
    m_db.Script("BEGIN IMMEDIATE");
}

TSqlTransaction::~TSqlTransaction() {
    // A COMMIT that failed leaves m_done false, so the work is rolled back here.
    if (!m_done)
        m_db.Script("ROLLBACK");
}

bool TSqlTransaction::Commit() {
    m_done = m_db.Script("COMMIT");
    return m_done;
}

TSqlPool::TLease::TLease(TLease&& other) noexcept
    : m_pool(other.m_pool), m_db(std::move(other.m_db)) {}

TSqlPool::TLease::~TLease() {
    // A moved-from lease holds no connection and gives nothing back.
    if (!m_db)
        return;
    {
        std::lock_guard lock(m_pool->m_mutex);
        m_pool->m_idle.push_back(std::move(m_db));
    }
    // Notified after the lock is released, so the woken waiter can take the mutex at once.
    m_pool->m_returned.notify_one();
}

std::unique_ptr<TSqlDb> TSqlPool::Connect(QString* error) const {
    auto db = std::make_unique<TSqlDb>();
    // Both are settings of the connection, not of the file.
    if (!db->Open(m_path) || !db->Script("PRAGMA foreign_keys = ON") ||
        !db->Script("PRAGMA synchronous = NORMAL")) {
        if (error)
            *error = db->LastError();
        return nullptr;
    }
    return db;
}

bool TSqlPool::Open(const QString& path, QString* error) {
    m_path = path;
    auto db = Connect(error);
    if (!db)
        return false;
    // WAL mode is kept in the file, so only this first connection switches it.
    if (!db->Script("PRAGMA journal_mode = WAL")) {
        if (error)
            *error = db->LastError();
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(db));
    // Counts this first connection; the rest open lazily in Acquire, up to m_max.
    m_open = 1;
    return true;
}

TSqlPool::TLease TSqlPool::Acquire() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_idle.empty()) {
            auto db = std::move(m_idle.back());
            m_idle.pop_back();
            return TLease(this, std::move(db));
        }
        // The slot is reserved under the lock, and the lock is dropped while opening so other
        // threads can take or return connections meanwhile.
        if (m_open < m_max) {
            ++m_open;
            lock.unlock();
            if (auto db = Connect(nullptr))
                return TLease(this, std::move(db));
            // No more to be had (out of files?): wait for one of those open.
            lock.lock();
            // Gives the reserved slot back before waiting for a lease to end.
            --m_open;
        }
        m_returned.wait(lock, [this] { return !m_idle.empty(); });
    }
}
