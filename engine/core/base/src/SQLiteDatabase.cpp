/*
 * Wraps one SQLite connection and runs statements with bound values, keeping prepared statements
 * for reuse. The execute and query methods all go through run, which takes a statement from the
 * idle list or prepares one, binds, steps through the rows and gives it back. A statement in use
 * is not in the list, so two overlapping runs of the same text work on separate statements. The
 * mutex guards the list alone and is not held while a statement runs.
 */
#include "engine/SQLiteDatabase.h"

#include <gp/Path.h>
#include <oslayer/HostPath.h>

#include <sqlite3.h>

namespace ZEL::PX3 {

// SQLite does nothing for a null statement, so callers need not test for one.
void finalizeStatement(sqlite3_stmt* statement)
{
    sqlite3_finalize(statement);
}

namespace {

// Distinct statement texts kept prepared; the engine's databases run fewer than this.
constexpr std::size_t kMostIdle = 32;

// SQL NULL comes back as an empty string. The length is asked for after the text, because fetching
// the text may convert the value, and it keeps zero bytes inside the text.
std::string columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr)
        return std::string();
    return std::string(text, std::size_t(sqlite3_column_bytes(statement, column)));
}

// SQLite gives these names a meaning of its own, a database in memory or a temporary one, so open
// must neither look for a file nor translate the path.
bool isSpecialName(const std::string& path)
{
    return path == ":memory:" || path.empty();
}

} // namespace

// Unlike sqlite3_close, this call does not refuse while statements are left; SQLite then frees the
// connection after the last of them is finalized.
void SQLiteDatabase::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

SQLiteDatabase::SQLiteDatabase(const std::string& path, int flags)
{
    open(path, flags);
}

// The kept statements go first, as the connection is closed after this body, when the members are
// destroyed.
SQLiteDatabase::~SQLiteDatabase()
{
    finalizeIdle();
}

// Hands the statement over to the caller, who has to give it back or finalize it. kept tells a
// reused statement from a new one, and a new one is null when preparing failed.
SQLiteDatabase::Idle SQLiteDatabase::take(std::string_view sql, bool& kept)
{
    kept = true;
    {
        const std::lock_guard<std::mutex> hold(m_idleLock);
        for (std::size_t i = 0; i < m_idle.size(); ++i)
            if (m_idle[i].sql == sql) {
                Idle idle = std::move(m_idle[i]);
                // The last entry fills the gap, so the order of the list means nothing. The test
                // avoids moving an entry onto itself.
                if (i + 1 != m_idle.size())
                    m_idle[i] = std::move(m_idle.back());
                m_idle.pop_back();
                return idle;
            }
    }
    kept = false;
    return Idle{std::string(sql), prepare(sql)};
}

void SQLiteDatabase::giveBack(Idle idle)
{
    // A reset statement holds no lock and no transaction open; its bindings are cleared so that
    // no value of this run stays in memory with it.
    sqlite3_reset(idle.statement);
    sqlite3_clear_bindings(idle.statement);
    {
        const std::lock_guard<std::mutex> hold(m_idleLock);
        if (m_idle.size() < kMostIdle) {
            // Overlapping runs can return the same text twice. One copy is kept, and a second one,
            // or one that finds the list full, is finalized below.
            bool known = false;
            for (const Idle& kept : m_idle)
                known = known || kept.sql == idle.sql;
            if (!known) {
                m_idle.push_back(std::move(idle));
                return;
            }
        }
    }
    finalizeStatement(idle.statement);
}

void SQLiteDatabase::finalizeIdle()
{
    // The list is emptied under the lock and the statements are finalized outside it, so other
    // threads wait for the swap alone.
    std::vector<Idle> idle;
    {
        const std::lock_guard<std::mutex> hold(m_idleLock);
        idle.swap(m_idle);
    }
    for (const Idle& kept : idle)
        finalizeStatement(kept.statement);
}

// The path is checked before the old connection is closed, so a path rejected there leaves that
// connection in use. A failure after the close leaves the object without a connection.
bool SQLiteDatabase::open(const std::string& path, int flags)
{
    std::string target = path;
    if (!isSpecialName(path)) {
        if ((flags & SQLITE_OPEN_CREATE) == 0 && !ZEL::GP::Path(path).exists())
            return false;
        const auto host = zel::os::toHostPath(path);
        if (!host)
            return false;
        target = *host;
    }
    if (m_db)
        close();
    if (m_db) {
        // A connection that would not close stays; the new one would leak it.
        return false;
    }
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(target.c_str(), &db, flags, nullptr);
    if (db == nullptr)
        return false;
    // SQLite usually returns a handle even when opening fails, and that handle must be closed too,
    // so it gets its owner before the result is tested.
    std::unique_ptr<sqlite3, Closer> handle(db);
    if (result != SQLITE_OK)
        return false;
    // SQLite opens any file lazily; reading the schema tells a database from another file now.
    if (sqlite3_exec(db, "PRAGMA schema_version;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    m_db = std::move(handle);
    m_open = true;
    return true;
}

bool SQLiteDatabase::close()
{
    if (!m_db)
        return true;
    // The kept statements are the wrapper's own: they never keep the connection open.
    finalizeIdle();
    // This form refuses while a statement is still in use; the connection then stays open and
    // usable, and false is returned.
    if (sqlite3_close(m_db.get()) != SQLITE_OK)
        return false;
    // The handle is already closed, so it is let go without the Closer, which would close it a
    // second time.
    m_db.release();
    m_open = false;
    return true;
}

// Returns null without an open connection or for SQL that does not compile. The length is passed
// along because a string_view need not end in a zero byte.
sqlite3_stmt* SQLiteDatabase::prepare(std::string_view sql)
{
    if (!m_open)
        return nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db.get(), sql.data(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        finalizeStatement(statement);
        return nullptr;
    }
    return statement;
}

// The number of values must match exactly, since SQLite would treat a parameter left unbound as
// NULL.
bool SQLiteDatabase::bind(sqlite3_stmt* statement, const SQLiteBindings& values)
{
    if (int(values.size()) != sqlite3_bind_parameter_count(statement))
        return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite counts parameters from 1. With SQLITE_TRANSIENT it copies the text, so the values
        // need not outlive this call.
        const int index = int(i + 1);
        int result;
        if (const auto* text = std::get_if<std::string>(&values[i]))
            result = sqlite3_bind_text(statement, index, text->c_str(), int(text->size()), SQLITE_TRANSIENT);
        else
            result = sqlite3_bind_int64(statement, index, std::get<std::int64_t>(values[i]));
        if (result != SQLITE_OK)
            return false;
    }
    return true;
}

// Returns the result of the last step, or -1 when the statement could not be prepared or bound or
// has another number of columns; a negative columns skips that check. On -1 neither callback has
// run, so the caller's list is unchanged.
template <class OnStart, class OnRow>
int SQLiteDatabase::run(std::string_view sql, const SQLiteBindings& values, int columns, OnStart onStart, OnRow onRow)
{
    bool kept = false;
    Idle idle = take(sql, kept);
    int result = SQLITE_ERROR;
    // Goes round twice at most, since the second round has kept set to false. The retry comes
    // before the first row is handed out, so onRow sees no row twice.
    for (;;) {
        if (!idle.statement)
            return -1;
        // A new statement has the shape of the schema it was prepared on; a kept one learns of a
        // changed schema at its first step, which prepares it again or fails.
        if (!bind(idle.statement, values) || (!kept && columns >= 0 && sqlite3_column_count(idle.statement) != columns)) {
            giveBack(std::move(idle));
            return -1;
        }
        result = sqlite3_step(idle.statement);
        if (!kept || (result != SQLITE_ERROR && result != SQLITE_SCHEMA))
            break;
        // The kept statement may no longer suit the schema: the run of a new one decides.
        finalizeStatement(idle.statement);
        // This overwrites the finalized pointer. If preparing fails it is null, and the top of the
        // loop returns -1.
        idle.statement = prepare(sql);
        kept = false;
    }
    if (kept && columns >= 0 && (result == SQLITE_ROW || result == SQLITE_DONE)
        && sqlite3_column_count(idle.statement) != columns) {
        giveBack(std::move(idle));
        return -1;
    }
    onStart();
    while (result == SQLITE_ROW) {
        onRow(idle.statement);
        result = sqlite3_step(idle.statement);
    }
    giveBack(std::move(idle));
    return result;
}

// Rows are stepped over and dropped; true means the statement ran to its end.
bool SQLiteDatabase::execute(std::string_view sql, const SQLiteBindings& values)
{
    return run(
               sql, values, -1, [] {}, [](sqlite3_stmt*) {})
        == SQLITE_DONE;
}

// Exactly one row with one column is required: no row or two rows give false and leave out
// unchanged. An SQL NULL reads as 0.
bool SQLiteDatabase::queryInt(std::string_view sql, std::int32_t& out, const SQLiteBindings& values)
{
    int rows = 0;
    std::int32_t value = 0;
    const int result = run(
        sql, values, 1, [] {}, [&](sqlite3_stmt* s) {
        value = sqlite3_column_int(s, 0);
        ++rows; });
    if (result != SQLITE_DONE || rows != 1)
        return false;
    out = value;
    return true;
}

// The list is cleared after the first step. An error later on returns false with the rows read so
// far still in the list, so the result has to be checked before the rows are used.
bool SQLiteDatabase::queryStrings(std::string_view sql, std::vector<std::string>& out, const SQLiteBindings& values)
{
    return run(
               sql, values, 1, [&] { out.clear(); }, [&](sqlite3_stmt* s) { out.push_back(columnText(s, 0)); })
        == SQLITE_DONE;
}

// The query must yield four columns in the order location, name, value, index, because they are
// read by position. After a failure the list behaves as in queryStrings.
bool SQLiteDatabase::queryItemRows(std::string_view sql, std::vector<SQLiteItemRow>& out,
    const SQLiteBindings& values)
{
    return run(
               sql, values, 4, [&] { out.clear(); }, [&](sqlite3_stmt* s) {
               SQLiteItemRow row;
               row.Location = columnText(s, 0);
               row.Name = columnText(s, 1);
               row.Value = columnText(s, 2);
               row.seqidx = sqlite3_column_int64(s, 3);
               out.push_back(std::move(row)); })
        == SQLITE_DONE;
}

} // namespace ZEL::PX3
