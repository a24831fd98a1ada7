// The product database over the generated machine (2,400 records, 2,000 installed, pal.db
// seeded), each case against the plain work beneath it: the complete scan against a loop that
// opens the same keys, reads the same values and binaries through the layer and the same
// inst_state rows with one prepared statement; 50 mixed queries against the same answers from
// plain loops over a vector of plain structs holding the same data.
#include "CatalogueInstallation.h"
#include "PlainScan.h"

#include "productdb/products/ProductDB.h"
#include "productdb/statedb/EngineDB.h"

#include <engine/Engine.h>
#include <gp/Library.h>
#include <oslayer/HostPath.h>
#include <testsupport/ScopedSystemRoot.h>
#include <zelxml/Document.h>
#include <zelxml/Init.h>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

using namespace ZEL::PX3;
using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// One stored product as plain data.
struct PlainProduct {
    UPID upid;
    std::string displayName;
    std::vector<std::uint32_t> numbers; // empty for factory-library products
    std::uint32_t type = 0;
    std::uint32_t authApp = 0;
    bool installed = false; // state 3 or 6
    bool superseded = false;
    std::vector<std::pair<std::uint32_t, VersionRange>> relevance; // for its own version
    VersionNumber target4, target2, target16;
};

// Installs the catalogue on a scratch machine, scans it once and copies the result into plain
// structs. The copies hold values, not pointers to products, so they stay usable when a benchmark
// clears and rescans db.
struct Fixture {
    Fixture()
    {
        // SQLite creates a missing database file but not its folder, so the folder has to come
        // before pal.db.
        std::filesystem::create_directories(root.path() + "/drives/C/Data");
        ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion);
        zelxml::initialize(0x2000000, 0xF0002);
        catalogue = productdb_fixtures::generateCatalogue({});
        facts = productdb_fixtures::installCatalogue(catalogue, 2000, "C:\\Data\\pal.db", 1800, 100);
        infos = std::make_shared<ProductInfoDB>(Engine::instance());
        for (std::size_t i = 0; i < catalogue.records.size(); ++i) {
            zelxml::Document document;
            const std::string& xml = catalogue.records[i].xml;
            document.parse(xml.data(), xml.size());
            xercesc::DOMElement* element = nullptr;
            document.element(element, -1);
            // The record comes from the pool of infos and is not deleted here. The element it is
            // read from dies with document at the end of this turn.
            ProductInfo* record = infos->pool().allocate();
            record->readXml(element);
            infos->addProductInfo(record, false);
            indexOf[record] = i;
        }
        db = std::make_unique<ProductDB>(infos, std::make_shared<EngineDB>("C:\\Data\\pal.db"));
        db->scanInstalledProducts(nullptr);
        for (Product* product : db->productsByName()) {
            PlainProduct plain;
            plain.upid = product->record->UPID;
            plain.displayName = product->getDisplayName();
            // Otherwise the list stays empty, so a plain search by number cannot match such a
            // product.
            if (!product->record->isFactoryLibraryDummy)
                plain.numbers.assign(product->record->SNPIDs.begin(), product->record->SNPIDs.end());
            plain.type = product->record->Type;
            plain.authApp = product->record->AuthAppID;
            plain.installed = product->isInstalled(true);
            plain.superseded = product->superseded;
            // Relevance depends on the product's own version, taken from its first target; a
            // product without targets is looked up with the null version.
            const VersionNumber own = product->targets.empty() ? VersionNumber() : product->targets.begin()->second.version;
            for (const RelevantApplication& application : product->record->Relevance.applicationsFor(own))
                plain.relevance.emplace_back(application.family, application.range);
            plain.target4 = product->getInstalledVersion(4);
            plain.target2 = product->getInstalledVersion(2);
            plain.target16 = product->getInstalledVersion(16);
            byName.push_back(plain);
        }
        // The name order serves the plain family queries, the UPID order the rest. The plain
        // searches are still linear; sorting fixes only the order they walk in.
        byUpid = byName;
        std::sort(byUpid.begin(), byUpid.end(), [](const PlainProduct& a, const PlainProduct& b) { return a.upid < b.upid; });
        for (std::size_t n = 0; n < 15; ++n) {
            // Steps of 131 spread the picks over the installed records: with 2,000 of them, n = 14
            // lands on 1834. The remainder keeps the index in range if there are fewer.
            const auto& generated = catalogue.records[facts.installed[n * 131 % facts.installed.size()]];
            upids.push_back(UPID::fromString(generated.upid));
            numbers.push_back(generated.snpids.front());
        }
        for (const PlainProduct& product : byUpid)
            if (product.authApp != 0 && product.type == 1 && hosts.size() < 5)
                hosts.push_back(product.authApp);
    }

    // Declared first so that it is destroyed last, after the databases that live under it.
    zel::test::ScopedSystemRoot root;
    productdb_fixtures::Catalogue catalogue;
    productdb_fixtures::InstallationFacts facts;
    std::shared_ptr<ProductInfoDB> infos;
    // Each record's place in the catalogue, by address. Looking up an unknown record with [] would
    // quietly yield place 0, so every record the constructor adds to infos is entered here.
    std::map<const ProductInfo*, std::size_t> indexOf;
    std::unique_ptr<ProductDB> db;
    std::vector<PlainProduct> byName, byUpid;
    std::vector<UPID> upids;
    std::vector<std::uint32_t> numbers;
    std::vector<std::uint32_t> hosts;
    // Content families of the built-in table, each asked about a 3.0 host.
    const std::uint32_t families[5] = {1, 4, 7, 10, 13};
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void CompleteScan(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        // Each scan starts from an empty product database, so the clearing is part of the measured
        // time. The records in infos stay loaded, and reading them is not.
        f.db->clear();
        f.db->scanInstalledProducts(nullptr);
        benchmark::DoNotOptimize(f.db->size());
    }
}

void CompleteScan_Floor(benchmark::State& state)
{
    auto& f = fixture();
    ZEL::GP::Path common;
    common.commonProgramFiles(false);
    sqlite3* db = nullptr;
    sqlite3_open(zel::os::toHostPath("C:\\Data\\pal.db").value_or("").c_str(), &db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT version FROM inst_state WHERE upid = ?1;", -1, &select, nullptr);
    // The records in the scan's order with their places in the catalogue, looked up beforehand.
    std::vector<std::pair<const ProductInfo*, std::size_t>> records;
    for (ProductInfo* record : f.infos->recordsByInternalName())
        records.emplace_back(record, f.indexOf[record]);
    const std::string commonFolder = common.getDirectory();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& [record, index] : records) {
            // A record for which nothing is found ends here and costs no row lookup.
            if (!plain::scanInstallation(*record, index, commonFolder))
                continue;
            const std::string upid = record->UPID.toString();
            sqlite3_bind_text(select, 1, upid.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(select) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_text(select, 0));
            // A statement that has been stepped must be reset before a new value can be bound;
            // without this the next record's bind fails.
            sqlite3_reset(select);
            ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    // sqlite3_close refuses with SQLITE_BUSY while a statement is still open, so the order
    // matters.
    sqlite3_finalize(select);
    sqlite3_close(db);
}

// The 50 queries; each answer goes into the sink.
std::size_t queries(ProductDB& db, const Fixture& f)
{
    // A found product adds 1 and a list adds its length, so both sides can be compared by one
    // number.
    std::size_t sink = 0;
    for (const UPID& upid : f.upids)
        sink += db.findProduct(upid) != nullptr;
    for (std::uint32_t number : f.numbers)
        sink += db.findProductByNumber(number) != nullptr;
    std::vector<UPID> out;
    for (std::uint32_t family : f.families) {
        db.getRelevantProducts(family, VersionNumber::fromString("3.0"), out, false);
        sink += out.size();
    }
    for (std::uint32_t host : f.hosts) {
        db.getInstalledAuthApps(host, VersionNumber(), out);
        sink += out.size();
    }
    for (int n = 0; n < 5; ++n)
        sink += db.getNumInstalledProducts(n % 2 == 0);
    return sink;
}

// Answers the same questions as queries by walking the vectors. A change to one must be matched in
// the other, or MixedQueries aborts when the totals differ.
std::size_t plainQueries(const Fixture& f)
{
    std::size_t sink = 0;
    for (const UPID& upid : f.upids)
        for (const PlainProduct& product : f.byUpid)
            if (product.upid == upid) {
                ++sink;
                break;
            }
    for (std::uint32_t number : f.numbers)
        for (const PlainProduct& product : f.byUpid)
            if (std::find(product.numbers.begin(), product.numbers.end(), number) != product.numbers.end()) {
                ++sink;
                break;
            }
    const VersionNumber host = VersionNumber::fromString("3.0");
    std::vector<UPID> out;
    for (std::uint32_t family : f.families) {
        out.clear();
        for (const PlainProduct& product : f.byName) {
            // Only installed products of type 4 or 0 that are not superseded qualify.
            if ((product.type != 4 && product.type != 0) || !product.installed || product.superseded)
                continue;
            // Leaving at the first match lists a product once, even when two of its ranges hold
            // version 3.0.
            for (const auto& [relevant, range] : product.relevance)
                if (relevant == family && range.contains(host)) {
                    out.push_back(product.upid);
                    break;
                }
        }
        sink += out.size();
    }
    // The host query's range: from the null minimum, open above; each version is still tested.
    const VersionRange anyVersion;
    for (std::uint32_t application : f.hosts) {
        out.clear();
        for (const PlainProduct& product : f.byUpid) {
            if (product.authApp != application)
                continue;
            // One matching version is enough; a product installed for two targets is still listed
            // once.
            for (const VersionNumber* version : {&product.target4, &product.target2, &product.target16})
                if (!version->isNull() && anyVersion.contains(*version)) {
                    out.push_back(product.upid);
                    break;
                }
        }
        sink += out.size();
    }
    // Even n counts every installed product, odd n leaves out superseded ones: a product that is
    // both adds 1 for n = 0, 2 and 4 and nothing for 1 and 3.
    for (int n = 0; n < 5; ++n) {
        std::size_t count = 0;
        for (const PlainProduct& product : f.byUpid)
            count += product.installed && (n % 2 == 0 || !product.superseded);
        sink += count;
    }
    return sink;
}

void MixedQueries(benchmark::State& state)
{
    auto& f = fixture();
    // CompleteScan may have run before this or been filtered out; scanning afresh gives the same
    // starting state either way.
    f.db->clear();
    f.db->scanInstalledProducts(nullptr);
    // Both sides must give the same answers, or the floor measures something else.
    if (queries(*f.db, f) != plainQueries(f)) {
        std::fprintf(stderr, "the plain queries answer differently\n");
        std::abort();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(queries(*f.db, f));
}

void MixedQueries_Floor(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainQueries(f));
}

} // namespace

BENCHMARK(CompleteScan)->Unit(benchmark::kMillisecond);
BENCHMARK(CompleteScan_Floor)->Unit(benchmark::kMillisecond);
// One iteration is the whole batch of queries, so the time is for all of them together.
BENCHMARK(MixedQueries)->Unit(benchmark::kMicrosecond);
BENCHMARK(MixedQueries_Floor)->Unit(benchmark::kMicrosecond);
