#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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
    sqlite3_stmt* prepare(std::string_view sql);

    // Steps the statement to its end; true when it ended with SQLITE_DONE.
    bool execute(std::string_view sql, const SQLiteBindings& values = {});
    // True only for one column and exactly one row; the out value is untouched otherwise.
    bool queryInt(std::string_view sql, std::int32_t& out, const SQLiteBindings& values = {});
    // One column; the list is emptied, then every row's text appended.
    bool queryStrings(std::string_view sql, std::vector<std::string>& out, const SQLiteBindings& values = {});
    // Four columns (Location, Name, Value, seqidx); the list is emptied first.
    bool queryItemRows(std::string_view sql, std::vector<SQLiteItemRow>& out, const SQLiteBindings& values = {});

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };

    // A statement ready to run: an idle one of the same text when there is one, else a new one.
    // Given back, it is reset and kept for the next run of that text.
    struct Idle {
        std::string sql;
        sqlite3_stmt* statement = nullptr;
    };
    Idle take(std::string_view sql, bool& kept);
    void giveBack(Idle idle);
    void finalizeIdle();
    bool bind(sqlite3_stmt* statement, const SQLiteBindings& values);
    // Runs the statement with the values: -1 when it is refused before its first row (it cannot be
    // prepared or bound, or does not yield `columns` columns when that is not -1); else `onStart`,
    // `onRow` for every row and the last step's answer.
    template <class OnStart, class OnRow>
    int run(std::string_view sql, const SQLiteBindings& values, int columns, OnStart onStart, OnRow onRow);

    std::unique_ptr<sqlite3, Closer> m_db;
    bool m_open = false;
    // The engine runs the same few statements again and again with other bound values: preparing
    // each once saves parsing and planning it per call. A statement in use is out of this list,
    // so two threads never share one.
    std::mutex m_idleLock;
    std::vector<Idle> m_idle;
};

} // namespace ZEL::PX3
