/*
 * Stores installed product versions and copied resource versions in SQLite tables through upserts
 * and lookups. The two setters run one statement each and then report to noteWrite, which counts
 * rows towards the open transaction. Batch objects count their holders, and the first and last of
 * them begin and end that transaction. Holder count, transaction flag and row count are shared
 * under m_batchMutex, which beginLocked and commitLocked expect to be held already. Lookups take
 * no part in batching.
 */
#include "productdb/statedb/EngineDB.h"

#include <gp/Text.h>

#include <sqlite3.h>

#include <vector>

namespace ZEL::PX3 {

using zel::commons::VersionNumber;

namespace {

// As earlier versions made them, so files stay readable both ways.
const char* const createStatements[] = {
    ("                                 CREATE TABLE IF NOT EXISTS inst_state (                                    upid    "
     "varchar(36) NOT NULL,                                   version varchar(16) NOT NULL,                                   "
     "PRIMARY KEY (upid)                                 );"),
    ("                      CREATE TABLE IF NOT EXISTS rsrc_cache (                         level_1 varchar(64) NOT NULL,      "
     "                  type    varchar(32) NOT NULL,                        version varchar(16) NOT NULL,                        "
     "PRIMARY KEY (level_1, type)                      );"),
    ("                      CREATE TABLE IF NOT EXISTS upd_cache (                       update_id    varchar(32) NOT NULL,    "
     "                  PRIMARY KEY (update_id)                      );"),
};

// Both version lookups parse through here, so bytes outside ASCII in a stored row are dropped
// before the parser sees them.
VersionNumber storedVersion(const std::string& text)
{
    return VersionNumber::fromString(ZEL::GP::stripNonAscii(text));
}

// Checked before any SQL runs: the setter turns a refusal into an invalid argument, the two
// queries into false.
bool validResource(const ResourceDescriptor& descriptor) { return !descriptor.name.empty() && !descriptor.type.empty(); }

} // namespace

EngineDB::EngineDB(const std::string& path)
{
    // A failed open is logged and not thrown, so the object exists but its tables have not been
    // made.
    if (!m_database.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
        log("Could not open the engine database " + path, 1);
        return;
    }
    // Runs at every start; IF NOT EXISTS leaves the tables and rows of an existing file alone.
    for (const char* statement : createStatements)
        m_database.execute(statement);
}

EngineDB::~EngineDB()
{
    {
        // Rows still in an open transaction must be committed before the connection closes, since
        // SQLite rolls back what is left open.
        std::lock_guard<std::mutex> lock(m_batchMutex);
        if (m_inTransaction)
            commitLocked();
    }
    m_database.close();
}

EngineDB::Batch::Batch(EngineDB* db)
    : m_db(db)
{
    if (m_db == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_db->m_batchMutex);
    // Only the step from 0 to 1 holders begins a transaction; a nested batch or one on another
    // thread joins it.
    if (m_db->m_batchHolders++ == 0)
        m_db->beginLocked();
}

EngineDB::Batch::~Batch()
{
    if (m_db == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_db->m_batchMutex);
    // Going from 2 holders to 1 leaves the transaction open, from 1 to 0 commits it. The flag is
    // false when BEGIN failed, and then there is nothing to commit.
    if (--m_db->m_batchHolders == 0 && m_db->m_inTransaction)
        m_db->commitLocked();
}

void EngineDB::beginLocked()
{
    m_batchRows = 0;
    // Without a transaction every write commits on its own, as outside a batch.
    m_inTransaction = m_database.isOpen() && m_database.execute("BEGIN;");
}

void EngineDB::commitLocked()
{
    // Cleared before COMMIT is tried, so the flag is false on every way out, the early return and
    // the failure included.
    m_inTransaction = false;
    m_batchRows = 0;
    // A failing write (a full disk, say) may have rolled the transaction back already.
    if (sqlite3_get_autocommit(m_database.handle()) != 0)
        return;
    if (!m_database.execute("COMMIT;")) {
        // Never left open: later writes would wait for a commit that does not come. The rows are
        // lost; their sets count as not copied and the next scan copies them again.
        log("Could not commit the engine database's batch", 1);
        m_database.execute("ROLLBACK;");
    }
}

// Takes m_batchMutex itself, so a caller must not hold it.
void EngineDB::noteWrite()
{
    std::lock_guard<std::mutex> lock(m_batchMutex);
    if (m_batchHolders == 0)
        return;
    // Renews the transaction when BEGIN failed earlier, when SQLite has already left it, or when
    // this row fills it: the 500th row is committed with the 499 before it, and the 501st opens
    // the next count at 1.
    if (!m_inTransaction || sqlite3_get_autocommit(m_database.handle()) != 0 || ++m_batchRows >= kBatchRows) {
        if (m_inTransaction)
            commitLocked();
        beginLocked();
    }
}

ZEL::PA::eError EngineDB::setInstalledVersion(const zel::commons::UPID& upid, const VersionNumber& version)
{
    // One statement: a count followed by an insert could lose to another thread's insert.
    const bool written = m_database.execute(
        // An unchanged version is left alone: nothing to write, nothing to commit.
        "INSERT INTO inst_state (upid, version) VALUES (?1, ?2) ON CONFLICT (upid) DO UPDATE SET version = excluded.version "
        "WHERE version <> excluded.version;",
        {upid.toString(), version.toString(4)});
    // Called after a failed write too, because that failure may have ended the transaction and
    // noteWrite is where this is noticed.
    noteWrite();
    return written ? ZEL::PA::ERROR_NO_ERROR : ZEL::PA::ERROR_DATABASE_QUERY;
}

ZEL::PA::eError EngineDB::getInstalledVersion(const zel::commons::UPID& upid, VersionNumber& version)
{
    std::vector<std::string> rows;
    // A failed query and an absent row give the same answer. The UPID is the primary key, so there
    // is at most one row.
    if (!m_database.queryStrings("SELECT version FROM inst_state WHERE upid = ?1;", rows, {upid.toString()}) || rows.empty())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    version = storedVersion(rows.front());
    return ZEL::PA::ERROR_NO_ERROR;
}

ZEL::PA::eError EngineDB::setResourceVersion(const ResourceDescriptor& descriptor)
{
    if (!validResource(descriptor))
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    const bool written = m_database.execute(
        "INSERT INTO rsrc_cache (level_1, type, version) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (level_1, type) DO UPDATE SET version = excluded.version WHERE version <> excluded.version;",
        {resourceLevelKey(descriptor), descriptor.type, descriptor.version.toString(4)});
    noteWrite();
    return written ? ZEL::PA::ERROR_NO_ERROR : ZEL::PA::ERROR_DATABASE_QUERY;
}

bool EngineDB::hasResource(const ResourceDescriptor& descriptor)
{
    if (!validResource(descriptor))
        return false;
    std::int32_t count = 0;
    // Level key and type form the primary key, so the count is 0 or 1.
    m_database.queryInt("SELECT COUNT(*) FROM rsrc_cache WHERE level_1 = ?1 AND type = ?2;", count,
        {resourceLevelKey(descriptor), descriptor.type});
    return count > 0;
}

bool EngineDB::isResourceUpToDate(const ResourceDescriptor& descriptor)
{
    if (!validResource(descriptor))
        return false;
    std::vector<std::string> rows;
    if (!m_database.queryStrings("SELECT version FROM rsrc_cache WHERE level_1 = ?1 AND type = ?2;", rows,
            {resourceLevelKey(descriptor), descriptor.type})
        || rows.empty())
        return false;
    return descriptor.version <= storedVersion(rows.front());
}

ZEL::PA::eError EngineDB::clearResourceCache()
{
    // Installed versions stay. Inside a batch the deletion joins the open transaction without
    // being counted as a row.
    return m_database.execute("DELETE FROM rsrc_cache;") ? ZEL::PA::ERROR_NO_ERROR : ZEL::PA::ERROR_DATABASE_QUERY;
}

} // namespace ZEL::PX3
