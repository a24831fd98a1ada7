#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ZEL::PX3 {

// A value bound to a statement's parameter (?1, ?2, ... in order). Values from outside the engine
// always travel this way, never inside the SQL text.
using SQLiteBinding = std::variant<std::string, std::int64_t>;
using SQLiteBindings = std::vector<SQLiteBinding>;

// One row of a scrambled item table: Location, Name, Value, seqidx.
struct SQLiteItemRow {
    std::string Location;
    std::string Name;
    std::string Value;
    std::int64_t seqidx = 0;
};

void finalizeStatement(sqlite3_stmt* statement);

// The engine's thin wrapper of one SQLite connection. Paths are the platform's (Windows) paths;
// ":memory:" names an in-memory database. A NULL text cell reads as an empty text. No locking:
// one user at a time.
class SQLiteDatabase {
public:
    SQLiteDatabase() = default;
    // An empty wrapper, then open().
    SQLiteDatabase(const std::string& path, int flags);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Flags are SQLite's open flags (6 = read-write and create). Without the create flag the file
    // must exist, else false with nothing changed. An open connection is closed first. A file that
    // is not a database is refused.
    bool open(const std::string& path, int flags);
    // Closes the connection; when closing fails the handle is kept and a later close tries again.
    bool close();
    bool isOpen() const { return m_open; }
    sqlite3* handle() const { return m_db.get(); }

    // A prepared statement (finalise it with finalizeStatement), or null.
    sqlite3_stmt* prepare(const std::string& sql);

    // Steps the statement to its end; true when it ended with SQLITE_DONE.
    bool execute(const std::string& sql, const SQLiteBindings& values = {});
    // True only for one column and exactly one row; the out value is untouched otherwise.
    bool queryInt(const std::string& sql, std::int32_t& out, const SQLiteBindings& values = {});
    // One column; the list is emptied, then every row's text appended.
    bool queryStrings(const std::string& sql, std::vector<std::string>& out, const SQLiteBindings& values = {});
    // Four columns (Location, Name, Value, seqidx); the list is emptied first.
    bool queryItemRows(const std::string& sql, std::vector<SQLiteItemRow>& out, const SQLiteBindings& values = {});

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };

    sqlite3_stmt* prepareBound(const std::string& sql, const SQLiteBindings& values);

    std::unique_ptr<sqlite3, Closer> m_db;
    bool m_open = false;
};

} // namespace ZEL::PX3
