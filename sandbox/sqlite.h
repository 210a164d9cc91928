#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <string_view>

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
