#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zel::os::detail {

// One prepared statement; finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepareResult() const { return m_prepare; }
    Statement& bind(int index, const std::string& text);
    Statement& bind(int index, std::int64_t value);
    Statement& bindBlob(int index, const std::vector<std::uint8_t>& bytes);
    int step(); // SQLITE_ROW, SQLITE_DONE or an error
    std::string text(int column) const;
    std::int64_t integer(int column) const;
    std::vector<std::uint8_t> blob(int column) const;

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_prepare = SQLITE_OK;
};

// The open registry database of the current system root, shared by the process's threads.
// Every call takes the store's lock for its whole duration.
class RegistryStore {
public:
    // The store of the current system root; opens (and checks) it on first use. On failure
    // `error` holds the Windows code and lastRegistryError() the detail.
    static RegistryStore* acquire(long& error, std::unique_lock<std::mutex>& lock);

    sqlite3* db() const { return m_db; }
    const std::string& path() const { return m_path; }

    // Runs a write under BEGIN IMMEDIATE ... COMMIT; `work` answers a Windows code (rolled back unless 0).
    template <typename Work>
    long write(Work&& work);

    // Maps an SQLite result to a Windows code and records the detail.
    long fail(int sqliteResult, const char* what) const;

private:
    explicit RegistryStore(std::string path)
        : m_path(std::move(path)) {}
    long open();
    long execute(const char* sql) const;

    std::string m_path;
    sqlite3* m_db = nullptr;
    unsigned long m_inode = 0;
    unsigned long m_device = 0;
};

template <typename Work>
long RegistryStore::write(Work&& work)
{
    if (long error = execute("BEGIN IMMEDIATE"))
        return error;
    const long result = work();
    if (result != 0) {
        execute("ROLLBACK");
        return result;
    }
    if (long error = execute("COMMIT")) {
        execute("ROLLBACK");
        return error;
    }
    return 0;
}

void setLastRegistryError(std::string text);

} // namespace zel::os::detail
