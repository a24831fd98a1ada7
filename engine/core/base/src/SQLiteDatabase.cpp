#include "engine/SQLiteDatabase.h"

#include <gp/Path.h>
#include <oslayer/HostPath.h>

#include <sqlite3.h>

namespace ZEL::PX3 {

void finalizeStatement(sqlite3_stmt* statement)
{
    sqlite3_finalize(statement);
}

namespace {

struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { finalizeStatement(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

std::string columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr)
        return std::string();
    return std::string(text, std::size_t(sqlite3_column_bytes(statement, column)));
}

// Steps until the statement stops; gives the last step's answer.
template <class OnRow>
int stepAll(sqlite3_stmt* statement, OnRow onRow)
{
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW)
        onRow(statement);
    return result;
}

bool isSpecialName(const std::string& path)
{
    return path == ":memory:" || path.empty();
}

} // namespace

void SQLiteDatabase::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

SQLiteDatabase::SQLiteDatabase(const std::string& path, int flags)
{
    open(path, flags);
}

SQLiteDatabase::~SQLiteDatabase() = default;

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
    if (sqlite3_close(m_db.get()) != SQLITE_OK)
        return false;
    m_db.release();
    m_open = false;
    return true;
}

sqlite3_stmt* SQLiteDatabase::prepare(const std::string& sql)
{
    if (!m_open)
        return nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db.get(), sql.c_str(), int(sql.size() + 1), &statement, nullptr) != SQLITE_OK) {
        finalizeStatement(statement);
        return nullptr;
    }
    return statement;
}

sqlite3_stmt* SQLiteDatabase::prepareBound(const std::string& sql, const SQLiteBindings& values)
{
    sqlite3_stmt* statement = prepare(sql);
    if (statement == nullptr)
        return nullptr;
    if (int(values.size()) != sqlite3_bind_parameter_count(statement)) {
        finalizeStatement(statement);
        return nullptr;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = int(i + 1);
        int result;
        if (const auto* text = std::get_if<std::string>(&values[i]))
            result = sqlite3_bind_text(statement, index, text->c_str(), int(text->size()), SQLITE_TRANSIENT);
        else
            result = sqlite3_bind_int64(statement, index, std::get<std::int64_t>(values[i]));
        if (result != SQLITE_OK) {
            finalizeStatement(statement);
            return nullptr;
        }
    }
    return statement;
}

bool SQLiteDatabase::execute(const std::string& sql, const SQLiteBindings& values)
{
    Statement statement(prepareBound(sql, values));
    if (!statement)
        return false;
    return stepAll(statement.get(), [](sqlite3_stmt*) {}) == SQLITE_DONE;
}

bool SQLiteDatabase::queryInt(const std::string& sql, std::int32_t& out, const SQLiteBindings& values)
{
    Statement statement(prepareBound(sql, values));
    if (!statement || sqlite3_column_count(statement.get()) != 1)
        return false;
    int rows = 0;
    std::int32_t value = 0;
    const int result = stepAll(statement.get(), [&](sqlite3_stmt* s) {
        value = sqlite3_column_int(s, 0);
        ++rows;
    });
    if (result != SQLITE_DONE || rows != 1)
        return false;
    out = value;
    return true;
}

bool SQLiteDatabase::queryStrings(const std::string& sql, std::vector<std::string>& out, const SQLiteBindings& values)
{
    Statement statement(prepareBound(sql, values));
    if (!statement || sqlite3_column_count(statement.get()) != 1)
        return false;
    out.clear();
    return stepAll(statement.get(), [&](sqlite3_stmt* s) { out.push_back(columnText(s, 0)); }) == SQLITE_DONE;
}

bool SQLiteDatabase::queryItemRows(const std::string& sql, std::vector<SQLiteItemRow>& out,
                                   const SQLiteBindings& values)
{
    Statement statement(prepareBound(sql, values));
    if (!statement || sqlite3_column_count(statement.get()) != 4)
        return false;
    out.clear();
    return stepAll(statement.get(), [&](sqlite3_stmt* s) {
               SQLiteItemRow row;
               row.Location = columnText(s, 0);
               row.Name = columnText(s, 1);
               row.Value = columnText(s, 2);
               row.seqidx = sqlite3_column_int64(s, 3);
               out.push_back(std::move(row));
           }) == SQLITE_DONE;
}

} // namespace ZEL::PX3
