// The engine state database and the installed-product scan over the generated catalogue, each
// against the plain work beneath it: the same statements prepared once through the SQLite
// library on the same kind of file, and a loop that opens the same keys, reads the same values
// through the layer's registry and the same binaries through the layer's version reader.
#include "CatalogueInstallation.h"
#include "PlainScan.h"

#include "productdb/products/Product.h"
#include "productdb/statedb/EngineDB.h"

#include <gp/Library.h>
#include <gp/Text.h>
#include <oslayer/HostPath.h>
#include <testsupport/ScopedSystemRoot.h>
#include <zelxml/Document.h>
#include <zelxml/Init.h>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <utility>

using namespace ZEL::PX3;
using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

struct Fixture {
    Fixture()
    {
        // The databases live in this folder, and SQLite creates a missing file but not a missing
        // folder, so it has to come first.
        std::filesystem::create_directories(root.path() + "/drives/C/Data");
        ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion);
        zelxml::initialize(0x2000000, 0xF0002);
        catalogue = productdb_fixtures::generateCatalogue({});
        facts = productdb_fixtures::installCatalogue(catalogue, 2000, "C:\\Data\\pal.db", 1800, 100);
        // records and upids grow in the order of facts.installed, so index n means the same
        // product in all three. ScanInstallation_Floor relies on this when it pairs records[n]
        // with installed[n].
        for (std::size_t i : facts.installed) {
            zelxml::Document document;
            const std::string& xml = catalogue.records[i].xml;
            document.parse(xml.data(), xml.size());
            xercesc::DOMElement* element = nullptr;
            document.element(element, -1);
            auto record = std::make_unique<ProductInfo>();
            record->readXml(element);
            records.push_back(std::move(record));
            upids.push_back(UPID::fromString(catalogue.records[i].upid));
        }
    }

    zel::test::ScopedSystemRoot root;
    productdb_fixtures::Catalogue catalogue;
    productdb_fixtures::InstallationFacts facts;
    std::vector<std::unique_ptr<ProductInfo>> records;
    std::vector<UPID> upids;
};

Fixture& fixture()
{
    // Built once, at the first call. The cases that use it call it ahead of their timing loop,
    // which keeps the set-up out of the measured time.
    static Fixture instance;
    return instance;
}

std::string host(const std::string& path) { return zel::os::toHostPath(path).value_or(""); }

// A plain connection with the two statements prepared once.
struct PlainDatabase {
    explicit PlainDatabase(const std::string& path)
    {
        sqlite3_open(host(path).c_str(), &db);
        // The tables have to exist before the statements are prepared, since SQLite resolves table
        // names at that point. IF NOT EXISTS lets the same code open pal.db and a new plain.db.
        sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS inst_state (upid varchar(36) NOT NULL, version varchar(16) NOT NULL, PRIMARY KEY (upid));"
                         "CREATE TABLE IF NOT EXISTS rsrc_cache (level_1 varchar(64) NOT NULL, type varchar(32) NOT NULL, version varchar(16) NOT NULL, PRIMARY KEY (level_1, type));",
            nullptr, nullptr, nullptr);
        // upid is the primary key, so a second write for the same product changes its version
        // instead of failing on the duplicate.
        sqlite3_prepare_v2(db, "INSERT INTO inst_state (upid, version) VALUES (?1, ?2) ON CONFLICT (upid) DO UPDATE SET version = excluded.version;", -1, &set, nullptr);
        sqlite3_prepare_v2(db, "SELECT version FROM inst_state WHERE upid = ?1;", -1, &get, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO rsrc_cache (level_1, type, version) VALUES (?1, ?2, ?3) ON CONFLICT (level_1, type) DO UPDATE SET version = excluded.version;", -1, &setResource, nullptr);
        sqlite3_prepare_v2(db, "SELECT version FROM rsrc_cache WHERE level_1 = ?1 AND type = ?2;", -1, &getResource, nullptr);
    }
    ~PlainDatabase()
    {
        // Finalizing comes before closing because sqlite3_close refuses a connection that still
        // has statements. Finalizing a null statement does nothing.
        for (sqlite3_stmt* statement : {set, get, setResource, getResource})
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    static void run(sqlite3_stmt* statement, std::initializer_list<std::string> values)
    {
        run(statement, values, [](sqlite3_stmt* row) { benchmark::DoNotOptimize(sqlite3_column_text(row, 0)); });
    }
    // Binds the values from ?1 on, steps through the rows and resets the statement for its next
    // use. An INSERT here returns no row, so onRow is not called for it. Column pointers end with
    // the next step or reset, so onRow must use them at once.
    template <class OnRow>
    static void run(sqlite3_stmt* statement, std::initializer_list<std::string> values, OnRow onRow)
    {
        int n = 1;
        for (const std::string& value : values)
            sqlite3_bind_text(statement, n++, value.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW)
            onRow(statement);
        sqlite3_reset(statement);
    }
    sqlite3* db = nullptr;
    sqlite3_stmt *set = nullptr, *get = nullptr, *setResource = nullptr, *getResource = nullptr;
};

void SetInstalledVersion(benchmark::State& state)
{
    auto& f = fixture();
    EngineDB db("C:\\Data\\engine.db");
    for (auto _ : state)
        for (const UPID& upid : f.upids)
            benchmark::DoNotOptimize(db.setInstalledVersion(upid, VersionNumber::fromString("3.1.4.1")));
}

void SetInstalledVersion_Floor(benchmark::State& state)
{
    auto& f = fixture();
    PlainDatabase db("C:\\Data\\plain.db");
    // No transaction is opened, so each statement commits on its own and the time includes one
    // commit per product.
    for (auto _ : state)
        for (const UPID& upid : f.upids)
            PlainDatabase::run(db.set, {upid.toString(), VersionNumber::fromString("3.1.4.1").toString(4)});
}

void GetInstalledVersion(benchmark::State& state)
{
    auto& f = fixture();
    EngineDB db("C:\\Data\\pal.db");
    VersionNumber version;
    for (auto _ : state)
        for (const UPID& upid : f.upids)
            benchmark::DoNotOptimize(db.getInstalledVersion(upid, version));
}

void GetInstalledVersion_Floor(benchmark::State& state)
{
    auto& f = fixture();
    PlainDatabase db("C:\\Data\\pal.db");
    VersionNumber version;
    for (auto _ : state)
        for (const UPID& upid : f.upids) {
            // std::exchange gives true for the first row and false afterwards, so at most one row
            // is parsed. When no row comes back, version keeps the value of the product before.
            bool first = true;
            // The stored text is read back as the engine reads it: stripped to ASCII, then parsed.
            PlainDatabase::run(db.get, {upid.toString()}, [&](sqlite3_stmt* row) {
                if (std::exchange(first, false))
                    version = VersionNumber::fromString(ZEL::GP::stripNonAscii(
                        reinterpret_cast<const char*>(sqlite3_column_text(row, 0)), std::size_t(sqlite3_column_bytes(row, 0))));
            });
            benchmark::DoNotOptimize(version);
        }
}

void ResourceCache(benchmark::State& state)
{
    EngineDB db("C:\\Data\\engine.db");
    for (auto _ : state)
        for (int i = 0; i < 200; ++i) {
            const ResourceDescriptor descriptor{VersionNumber::fromString("1.2"), "Vendor", "Product " + std::to_string(i), "presets"};
            db.setResourceVersion(descriptor);
            benchmark::DoNotOptimize(db.isResourceUpToDate(descriptor));
        }
}

void ResourceCache_Floor(benchmark::State& state)
{
    PlainDatabase db("C:\\Data\\plain.db");
    for (auto _ : state)
        for (int i = 0; i < 200; ++i) {
            // Vendor and product share one column, joined by a bar: for i = 7 the key is
            // "Vendor|Product 7" with type "presets". One pass runs 400 statements, a write and a
            // read per key.
            const std::string level = "Vendor|Product " + std::to_string(i);
            PlainDatabase::run(db.setResource, {level, "presets", "1.2.0.0"});
            PlainDatabase::run(db.getResource, {level, "presets"});
        }
}

void ScanInstallation(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        for (const auto& record : f.records) {
            // A new Product for each record, so no scan begins with the results of an earlier one.
            // get() leaves the record owned by the fixture, which outlives the product.
            Product product(record.get());
            product.scanProductInstallation();
            benchmark::DoNotOptimize(product.installState);
        }
}

void ScanInstallation_Floor(benchmark::State& state)
{
    auto& f = fixture();
    ZEL::GP::Path common;
    common.commonProgramFiles(false);
    for (auto _ : state)
        for (std::size_t n = 0; n < f.records.size(); ++n)
            benchmark::DoNotOptimize(plain::scanInstallation(*f.records[n], f.facts.installed[n], common.getDirectory()));
}

} // namespace

// An iteration is one pass over all the products, so the time shown is for the whole set. Without
// Iterations(1) the library would repeat the pass until it had run long enough.
BENCHMARK(SetInstalledVersion)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SetInstalledVersion_Floor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GetInstalledVersion)->Unit(benchmark::kMillisecond);
BENCHMARK(GetInstalledVersion_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(ResourceCache)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ResourceCache_Floor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ScanInstallation)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanInstallation_Floor)->Unit(benchmark::kMillisecond);
