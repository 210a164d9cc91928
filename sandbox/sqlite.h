#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class TSqlDb;

// One use of a prepared statement owned by its database's cache: bind, step, read;
// the statement is reset when the query goes out of scope so no half-read statement
// keeps a read snapshot open. Values never reach SQL text.
class TSqlQuery {
public:
    ~TSqlQuery();
    TSqlQuery(const TSqlQuery&) = delete;
    TSqlQuery& operator=(const TSqlQuery&) = delete;

    TSqlQuery& Bind(int index, qint64 value);
    TSqlQuery& Bind(int index, int value) { return Bind(index, qint64(value)); }
    TSqlQuery& Bind(int index, const QString& value);
    TSqlQuery& Bind(int index, std::string_view value);
    TSqlQuery& Bind(int index, const QByteArray& value);
    TSqlQuery& BindNull(int index);

    // True while a row is available.
    bool Next();
    // Runs a statement that returns no rows; false on failure.
    bool Exec();

    qint64 Int(int column) const;
    QString Text(int column) const;
    std::string_view Utf8(int column) const;
    bool IsNull(int column) const;

private:
    friend class TSqlDb;
    explicit TSqlQuery(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    sqlite3_stmt* m_stmt;
};

class TSqlDb {
public:
    TSqlDb() = default;
    ~TSqlDb();
    TSqlDb(const TSqlDb&) = delete;
    TSqlDb& operator=(const TSqlDb&) = delete;

    // Waits up to five seconds for a lock another connection holds.
    bool Open(const QString& path);
    void Close();
    QString LastError() const;

    // Fixed statements of the schema only; never text built from a request.
    bool Script(const char* sql);

    // The statement for this SQL text, prepared once and reset for a new use.
    TSqlQuery Query(const char* sql);

    qint64 LastInsertId() const;
    int Changes() const;

private:
    sqlite3* m_db = nullptr;
    std::map<const char*, sqlite3_stmt*> m_cache;
};

// Commits on Commit(), rolls back otherwise.
class TSqlTransaction {
public:
    explicit TSqlTransaction(TSqlDb& db);
    ~TSqlTransaction();
    TSqlTransaction(const TSqlTransaction&) = delete;
    TSqlTransaction& operator=(const TSqlTransaction&) = delete;
    bool Commit();

private:
    TSqlDb& m_db;
    bool m_done = false;
};

// Connections to one database file, handed to the requests being served at
// once, so they read side by side (WAL) instead of queueing for one connection.
class TSqlPool {
public:
    // A connection for one request, given back when it goes.
    class TLease {
    public:
        ~TLease();
        TLease(TLease&& other) noexcept;
        TLease(const TLease&) = delete;
        TLease& operator=(const TLease&) = delete;
        TLease& operator=(TLease&&) = delete;
        TSqlDb& Db() const { return *m_db; }

    private:
        friend class TSqlPool;
        TLease(TSqlPool* pool, std::unique_ptr<TSqlDb> db) : m_pool(pool), m_db(std::move(db)) {}
        TSqlPool* m_pool;
        std::unique_ptr<TSqlDb> m_db;
    };

    // At most `connections` are opened, as requests need them.
    explicit TSqlPool(size_t connections) : m_max(std::max<size_t>(connections, 1)) {}

    // Opens the first connection, switching the file to WAL; false with the reason.
    bool Open(const QString& path, QString* error);
    // Waits while every connection is in use and no other can be opened.
    TLease Acquire();

private:
    std::unique_ptr<TSqlDb> Connect(QString* error) const;

    const size_t m_max;
    QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<TSqlDb>> m_idle;
    size_t m_open = 0;
};
