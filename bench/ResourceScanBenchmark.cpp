// The resource scan of the generated 2,000-product machine, first run (every set copied) and
// up-to-date run (every set found current in the engine database), against a plain recursive
// std::filesystem copy of the same folder sets; and 10,000 cached resource look-ups against a
// plain std::map find of the same keys.
#include "CatalogueInstallation.h"
#include "CatalogueResources.h"
#include "ResourceTables.h"

#include "engine/Engine.h"
#include "engine/ProductResourceScan.h"
#include "engine/ResourceFinder.h"
#include "engine/ResourceManager.h"
#include "engine/ResourceTypeDescriptor.h"

#include <gp/Library.h>
#include <oslayer/HostPath.h>
#include <productdb/statedb/EngineDB.h>
#include <testsupport/ScopedSystemRoot.h>
#include <zelxml/Init.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

using namespace ZEL::PX3;

namespace {

std::string host(const std::string& path) { return zel::os::toHostPath(path).value_or(""); }

struct Fixture {
    Fixture()
    {
        std::filesystem::create_directories(root.path() + "/drives/C/Data");
        ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion);
        zelxml::initialize(0x2000000, 0xF0002);
        catalogue = productdb_fixtures::generateCatalogue({});
        installation = productdb_fixtures::installCatalogue(catalogue, 2000, "C:\\Data\\pal.db", 1800, 100);
        resources = productdb_fixtures::installResources(catalogue, installation, "C:\\Data\\pal.db");
        engineDB = std::make_shared<EngineDB>("C:\\Data\\pal.db");
        manager = std::make_shared<ResourceManager>(engineDB, std::string(), Engine::instance());
        // Every installed product as a new installation, with its content folder where it has one.
        for (const std::size_t i : installation.installed) {
            const auto& record = catalogue.records[i];
            ResourceScanProduct product;
            product.upid = zel::commons::UPID::fromString(record.upid);
            product.installationChange = 2;
            product.name = product.recordName = record.name;
            product.internalName = "GenInternal" + std::to_string(i);
            product.version = zel::commons::VersionNumber::fromString("2.0");
            if (std::filesystem::exists(host(productdb_fixtures::contentFolderOf(i))))
                product.contentDir = productdb_fixtures::contentFolderOf(i);
            products.push_back(product);
        }
        for (const auto& set : resources.sets)
            if (!set.inContainer)
                plainSets.push_back(host(productdb_fixtures::contentFolderOf(set.record)) + "/PAResources/" + set.type + "/"
                                    + (set.vendor.empty() ? "" : set.vendor + "/") + set.product);
    }

    void removeCollected()
    {
        std::filesystem::remove_all(host(manager->commonFolder()));
        engineDB->clearResourceCache();
    }

    zel::test::ScopedSystemRoot root;
    productdb_fixtures::Catalogue catalogue;
    productdb_fixtures::InstallationFacts installation;
    productdb_fixtures::ResourceFacts resources;
    std::shared_ptr<EngineDB> engineDB;
    std::shared_ptr<ResourceManager> manager;
    std::vector<ResourceScanProduct> products;
    std::vector<std::string> plainSets;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_ResourceScanFirstRun(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.removeCollected();
        state.ResumeTiming();
        ProductResourceScan scan(f.products, f.engineDB, f.manager, Engine::instance());
        scan.perform();
    }
    state.counters["sets"] = double(f.resources.sets.size());
}
BENCHMARK(BM_ResourceScanFirstRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ResourceScanUpToDate(benchmark::State& state)
{
    Fixture& f = fixture();
    f.removeCollected();
    ProductResourceScan(f.products, f.engineDB, f.manager, Engine::instance()).perform();
    for (auto _ : state) {
        ProductResourceScan scan(f.products, f.engineDB, f.manager, Engine::instance());
        scan.perform();
    }
}
BENCHMARK(BM_ResourceScanUpToDate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainRecursiveCopy(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string target = f.root.path() + "/plain-copy";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(target);
        state.ResumeTiming();
        std::size_t n = 0;
        for (const std::string& set : f.plainSets) {
            const std::string to = target + "/" + std::to_string(n++);
            std::filesystem::create_directories(to);
            std::filesystem::copy(set, to, std::filesystem::copy_options::recursive);
        }
    }
    state.counters["sets"] = double(f.plainSets.size());
}
BENCHMARK(BM_PlainRecursiveCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 enciphered rows of a database type, known to the look-up cache after its filling.
struct LookUps {
    LookUps()
    {
        Fixture& f = fixture();
        std::vector<resource_test::Row> rows;
        for (int i = 0; i < 10000; ++i) {
            rows.push_back({"Vendor " + std::to_string(i % 50) + "|Product " + std::to_string(i), "value",
                            "v" + std::to_string(i), i + 1});
            keys.push_back({"Vendor " + std::to_string(i % 50) + "|Product " + std::to_string(i), "value"});
        }
        resource_test::writeResourceDatabase(host(f.manager->commonFolder() + "_DatabaseResources\\tables\\tables.db"),
                                             "tables", rows);
        f.manager->addResourceTypeFromDescriptor({ResourceTypeDescriptor::Database, "tables", {}});
        std::string out;
        f.manager->getResource("tables", keys[0].first, keys[0].second, out, true);
        for (const auto& [location, name] : keys) {
            const std::string key = lowerKeyText("tables|" + location + "|" + name + "|1");
            plain.emplace(key, "v");
            plainKeys.push_back(key);
        }
    }
    std::vector<std::pair<std::string, std::string>> keys;
    std::map<std::string, std::string> plain;
    std::vector<std::string> plainKeys;
};

LookUps& lookUps()
{
    static LookUps instance;
    return instance;
}

void BM_CachedLookUps(benchmark::State& state)
{
    Fixture& f = fixture();
    LookUps& l = lookUps();
    std::string out;
    for (auto _ : state) {
        for (const auto& [location, name] : l.keys)
            benchmark::DoNotOptimize(f.manager->getResource("tables", location, name, out, true));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(l.keys.size()));
}
BENCHMARK(BM_CachedLookUps)->Unit(benchmark::kMicrosecond);

void BM_PlainMapFind(benchmark::State& state)
{
    LookUps& l = lookUps();
    for (auto _ : state) {
        for (const std::string& key : l.plainKeys)
            benchmark::DoNotOptimize(l.plain.find(key));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(l.plainKeys.size()));
}
BENCHMARK(BM_PlainMapFind)->Unit(benchmark::kMicrosecond);

} // namespace
