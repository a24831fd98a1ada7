/*
 * Keeps one SQLite connection for each system root and hands it out under a process-wide mutex.
 * The first request for a root opens the file, sets its journal mode, checks it and creates the
 * tables; later requests reuse the connection as long as the same file is still on disk.
 * Statements remember a failed prepare and report it when stepped, so callers have one result to
 * check. SQLite errors become Windows codes, with the detail kept in a per-thread string.
 */
#include "RegistryStore.h"

#include "oslayer/Registry.h"
#include "oslayer/SystemRoot.h"

#include <chrono>
#include <map>
#include <thread>
#include <memory>
#include <sys/stat.h>

namespace zel::os {

namespace {
// One text per thread, so a failure in another thread cannot replace it between a failed call and
// the reading of its detail.
thread_local std::string t_lastError;
// Serves both as SQLite's own busy time-out and as the limit of the retry loop in open().
constexpr int kBusyTimeoutMs = 15000;
}

std::string lastRegistryError() { return t_lastError; }

namespace detail {

void setLastRegistryError(std::string text) { t_lastError = std::move(text); }

Statement::Statement(sqlite3* db, const char* sql)
{
    // On failure the statement stays null and the code is kept for step() to report.
    m_prepare = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
}

Statement::~Statement() { sqlite3_finalize(m_statement); }

Statement& Statement::bind(int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries may be bound. An empty string is
    // bound as empty text, not NULL, which the NOT NULL parent column of top-level keys relies on.
    sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

Statement& Statement::bindBlob(int index, const std::vector<std::uint8_t>& bytes)
{
    // An empty value is still a value: bind a zero-length blob, not NULL.
    sqlite3_bind_blob(m_statement, index, bytes.empty() ? "" : static_cast<const void*>(bytes.data()),
        static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

int Statement::step() { return m_prepare == SQLITE_OK ? sqlite3_step(m_statement) : m_prepare; }

std::string Statement::text(int column) const
{
    // The text must be fetched before its size: fetching may convert the column, and the byte
    // count then refers to the converted text. NULL gives an empty string.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))) : std::string();
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

std::vector<std::uint8_t> Statement::blob(int column) const
{
    // SQLite returns a null pointer for a zero-length blob, so an empty value comes back as an
    // empty vector.
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, column));
    return data ? std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(m_statement, column))
                : std::vector<std::uint8_t>();
}

// The message is read from the connection's latest error, so this has to be called before another
// SQLite call is made on it.
long RegistryStore::fail(int sqliteResult, const char* what) const
{
    // Extended codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and
    // 517 & 0xFF is 5, SQLITE_BUSY.
    const int primary = sqliteResult & 0xFF;
    const char* detail = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(sqliteResult);
    setLastRegistryError(std::string("registry store ") + m_path + ": " + what + ": " + detail);
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return RegError::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return RegError::BadDatabase;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        return RegError::AccessDenied;
    default:
        return RegError::RegistryIoFailed;
    }
}

long RegistryStore::execute(const char* sql) const
{
    const int result = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return result == SQLITE_OK ? 0 : fail(result, sql);
}

// On failure the handle is left for acquire() to close.
long RegistryStore::open()
{
    const int result = sqlite3_open_v2(m_path.c_str(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK)
        return fail(result, "cannot open");
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Switching a new file to WAL can answer "locked" at once, without waiting, while another
    // process does the same: retry within the busy time-out.
    long error = 0;
    // Counts only its own sleeps, which makes at most 1500 tries; an error other than Busy ends
    // the loop at once.
    for (int waited = 0; waited < kBusyTimeoutMs; waited += 10) {
        error = execute("PRAGMA journal_mode=WAL");
        if (error != RegError::Busy)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (error)
        return error;
    // With the log, a write is kept when its process dies and the store stays whole on a power
    // cut; syncing every single write as well made each one wait for the disk (thousands per
    // installation of a large catalogue).
    if (const long syncError = execute("PRAGMA synchronous=NORMAL"))
        return syncError;

    // A damaged store is reported, never replaced by an empty one.
    {
        // A sound file answers the single row "ok"; otherwise the first row describes a problem.
        // The block finalises the statement before the tables are created.
        Statement check(m_db, "PRAGMA quick_check");
        const int step = check.step();
        if (step != SQLITE_ROW)
            return fail(step, "cannot check");
        if (check.text(0) != "ok") {
            setLastRegistryError("registry store " + m_path + " is corrupt: " + check.text(0));
            return RegError::BadDatabase;
        }
    }
    // NOCASE makes lookups, the primary keys and the conflict test of the value upsert ignore the
    // case of ASCII letters: "Software" and "SOFTWARE" are one key, in the spelling stored first.
    // IF NOT EXISTS leaves the tables of an existing store as they are.
    return execute("CREATE TABLE IF NOT EXISTS keys("
                   " hive TEXT NOT NULL, path TEXT NOT NULL COLLATE NOCASE,"
                   " parent TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,"
                   " PRIMARY KEY(hive, path));"
                   "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(hive, parent);"
                   "CREATE TABLE IF NOT EXISTS vals("
                   " hive TEXT NOT NULL, path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,"
                   " type INTEGER NOT NULL, data BLOB NOT NULL,"
                   " PRIMARY KEY(hive, path, name));");
}

// The lock passes to the caller and is held on failure too. The pointer may be used only while it
// is held, since a later call can close and erase the store.
RegistryStore* RegistryStore::acquire(long& error, std::unique_lock<std::mutex>& lock)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<RegistryStore>> stores;

    lock = std::unique_lock<std::mutex>(mutex);
    // Worked out on each call, so a changed system root gets a store of its own.
    const std::string path = systemRoot() + "/registry.db";
    struct stat info {};
    const bool present = ::stat(path.c_str(), &info) == 0;
    auto found = stores.find(path);
    if (found != stores.end()) {
        // A store file removed or replaced under an open connection (a root deleted and made anew)
        // is opened afresh.
        if (present && info.st_ino == found->second->m_inode && info.st_dev == found->second->m_device) {
            error = 0;
            return found->second.get();
        }
        // The class has no destructor that closes the handle, so it is closed before the entry is
        // erased.
        sqlite3_close_v2(found->second->m_db);
        stores.erase(found);
    }
    std::unique_ptr<RegistryStore> store(new RegistryStore(path));
    error = store->open();
    // A store that failed to open is not kept, so the next call tries again.
    if (error != 0) {
        sqlite3_close_v2(store->m_db);
        return nullptr;
    }
    // The file's identity is taken after opening, because opening may have created it.
    if (::stat(path.c_str(), &info) == 0) {
        store->m_inode = info.st_ino;
        store->m_device = info.st_dev;
    }
    // Retries in open() may have left a "busy" text although opening succeeded in the end.
    setLastRegistryError({});
    return stores.emplace(path, std::move(store)).first->second.get();
}

} // namespace detail
} // namespace zel::os
