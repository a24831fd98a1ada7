#pragma once

#include <commons/UPID.h>
#include <commons/VersionNumber.h>
#include <engine/EngineError.h>
#include <engine/ResourceDescriptor.h>
#include <engine/SQLiteDatabase.h>
#include <engine/SupportsLogging.h>

#include <mutex>
#include <string>

namespace ZEL::PX3 {

// The engine's memory between runs, "pal.db": the version each product was last seen installed
// in, and the version of each resource set last copied. Versions are stored with four numbers.
// Every value is a bound parameter. The one connection runs in SQLite's serialized mode, so the
// scan thread and the resource workers may use it at once; each write is a single statement.
class EngineDB : public SupportsLogging {
public:
    // Gathers the writes made while it lives into transactions of at most `kBatchRows` rows: one
    // synchronous commit per batch instead of one per row. Batches nest and may be held by several
    // threads of the one connection at once; the last to end commits. A crash loses only the open
    // batch's rows, whose sets and products the next scan does again. A null database is no batch.
    class Batch {
    public:
        explicit Batch(EngineDB* db);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        EngineDB* m_db;
    };
    static constexpr int kBatchRows = 500;

    // Opens (creating when missing) and makes the three tables when they are missing. A file
    // that is no database is left as it is: every operation then fails (25, 20, false).
    explicit EngineDB(const std::string& path);
    ~EngineDB() override;

    ZEL::PA::eError setInstalledVersion(const zel::commons::UPID& upid, const zel::commons::VersionNumber& version);
    // 20 when no version is recorded; the out value is then unchanged.
    ZEL::PA::eError getInstalledVersion(const zel::commons::UPID& upid, zel::commons::VersionNumber& version);
    // 12 for an empty product name or type.
    ZEL::PA::eError setResourceVersion(const ResourceDescriptor& descriptor);
    bool hasResource(const ResourceDescriptor& descriptor);
    // The recorded version is at least the descriptor's.
    bool isResourceUpToDate(const ResourceDescriptor& descriptor);
    ZEL::PA::eError clearResourceCache();

    bool isOpen() const { return m_database.isOpen(); }

private:
    // Counts a write towards the open batch; commits and opens the next when it is full.
    void noteWrite();
    // Holding m_batchMutex.
    void beginLocked();
    void commitLocked();

    SQLiteDatabase m_database;
    std::mutex m_batchMutex;
    int m_batchHolders = 0;
    bool m_inTransaction = false;
    int m_batchRows = 0;
};

} // namespace ZEL::PX3
