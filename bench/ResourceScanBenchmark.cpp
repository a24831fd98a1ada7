// The resource scan of the generated 2,000-product machine, first run (every set copied) and
// up-to-date run (every set found current in the engine database), against a plain recursive
// std::filesystem copy of the same folder sets, and against the honest floors: the same copy with
// the containers' resource items extracted (and the extraction removed again) and every set's
// ".meta" file parsed and written anew; for the up-to-date run the extraction and the parse alone.
// Both floors look through the folders the scan must list to find the sets: each resources
// folder's type folders and their entries, a vendor's folder, and the extraction folder's tree.
// Both floors also do the engine database's part: each set's version looked up (and, when copied,
// written), each product's installed version written.
// And 10,000 cached resource look-ups against a plain std::map find of the same keys.
#include "CatalogueInstallation.h"
#include "CatalogueResources.h"
#include "ResourceTables.h"

#include "engine/Engine.h"
#include "engine/ProductResourceScan.h"
#include "engine/ResourceFinder.h"
#include "engine/ResourceManager.h"
#include "engine/ResourceTypeDescriptor.h"

#include <gp/FileContainerStorage.h>
#include <gp/FileStream.h>
#include <gp/Library.h>
#include <oslayer/HostPath.h>
#include <productdb/statedb/EngineDB.h>
#include <testsupport/ScopedSystemRoot.h>
#include <zelxml/Document.h>
#include <zelxml/Init.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

using namespace ZEL::PX3;

namespace {

std::string host(const std::string& path) { return zel::os::toHostPath(path).value_or(""); }

// What the engine database knows a set by, and the version its ".meta" says.
struct SetKey {
    std::string level;
    std::string type;
    std::string version;
};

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
        for (const auto& set : resources.sets) {
            const SetKey key{set.vendor.empty() ? set.product : set.vendor + "|" + set.product, set.type, set.version};
            if (!set.inContainer) {
                plainSets.push_back(host(productdb_fixtures::contentFolderOf(set.record)) + "/PAResources/" + set.type + "/"
                    + (set.vendor.empty() ? "" : set.vendor + "/") + set.product);
                plainKeys.push_back(key);
            } else {
                containers.push_back(productdb_fixtures::contentFolderOf(set.record) + "gen" + std::to_string(set.record)
                    + ".zelcnt");
                containerKeys.push_back(key);
            }
        }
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
    std::vector<std::string> containers; // Windows paths
    std::vector<SetKey> plainKeys; // beside plainSets
    std::vector<SetKey> containerKeys; // beside containers: each holds one set
};

// Lists a folder the scan must look through, asking each entry's kind.
void listFolder(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        benchmark::DoNotOptimize(entry.is_directory(error));
}

// What the scan asks of every product's folders before it finds a set: the content and install
// folders (is it there, its entries for containers, its "PAResources" folder with the type folders
// in it, and their entries: the product folders) and the candidates of its folder below the
// maker's common files, each probed once.
void probeProducts(Fixture& f)
{
    static const std::string common = [] {
        ZEL::GP::Path path;
        Engine::instance().getPath(8, path);
        return host(path.fullText);
    }();
    std::error_code error;
    for (const ResourceScanProduct& product : f.products) {
        for (const std::string* folder : {&product.contentDir, &product.installDir}) {
            if (folder->empty())
                continue;
            const std::string at = host(*folder);
            if (!std::filesystem::is_directory(at, error))
                continue;
            for (const auto& entry : std::filesystem::directory_iterator(at, error))
                benchmark::DoNotOptimize(entry.path().extension() == ".zelcnt");
            if (!std::filesystem::is_directory(at + "/PAResources", error))
                continue;
            for (const auto& type : std::filesystem::directory_iterator(at + "/PAResources", error))
                if (type.is_directory(error))
                    listFolder(type.path().string());
        }
        for (const std::string* name : {&product.name, &product.internalName, &product.recordName})
            if (std::filesystem::is_directory(common + "/" + *name, error))
                break;
    }
}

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

// The engine database's work of a scan done plainly: a copy of the engine database, one prepared
// statement per query, the whole run in one transaction.
class PlainStateDB {
public:
    explicit PlainStateDB(Fixture& f)
    {
        const std::string path = f.root.path() + "/plain-pal.db";
        std::filesystem::copy_file(host("C:\\Data\\pal.db"), path, std::filesystem::copy_options::overwrite_existing);
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_prepare_v2(m_db, "SELECT version FROM rsrc_cache WHERE level_1 = ?1 AND type = ?2;", -1, &m_select, nullptr);
        sqlite3_prepare_v2(m_db,
            "INSERT INTO rsrc_cache (level_1, type, version) VALUES (?1, ?2, ?3) ON CONFLICT (level_1, type) "
            "DO UPDATE SET version = excluded.version WHERE version <> excluded.version;",
            -1, &m_setResource, nullptr);
        sqlite3_prepare_v2(m_db,
            "INSERT INTO inst_state (upid, version) VALUES (?1, ?2) ON CONFLICT (upid) "
            "DO UPDATE SET version = excluded.version WHERE version <> excluded.version;",
            -1, &m_setInstalled, nullptr);
    }
    ~PlainStateDB()
    {
        sqlite3_finalize(m_select);
        sqlite3_finalize(m_setResource);
        sqlite3_finalize(m_setInstalled);
        sqlite3_close(m_db);
    }
    bool ready() const { return m_select != nullptr && m_setResource != nullptr && m_setInstalled != nullptr; }
    void begin() { sqlite3_exec(m_db, "BEGIN;", nullptr, nullptr, nullptr); }
    bool commit() { return sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK; }
    void clearResources() { sqlite3_exec(m_db, "DELETE FROM rsrc_cache;", nullptr, nullptr, nullptr); }

    // True when the database holds a version for the set that is not older than the set's.
    bool upToDate(const SetKey& key)
    {
        sqlite3_bind_text(m_select, 1, key.level.c_str(), int(key.level.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_select, 2, key.type.c_str(), int(key.type.size()), SQLITE_STATIC);
        bool current = false;
        if (sqlite3_step(m_select) == SQLITE_ROW)
            current = !newer(key.version, reinterpret_cast<const char*>(sqlite3_column_text(m_select, 0)));
        sqlite3_reset(m_select);
        return current;
    }
    bool setResource(const SetKey& key)
    {
        return write(m_setResource, {&key.level, &key.type, &key.version});
    }
    bool setInstalled(const std::string& upid, const std::string& version)
    {
        return write(m_setInstalled, {&upid, &version});
    }

private:
    static bool newer(const std::string& version, const char* stored)
    {
        unsigned a[4] = {}, b[4] = {};
        std::sscanf(version.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]);
        std::sscanf(stored, "%u.%u.%u.%u", &b[0], &b[1], &b[2], &b[3]);
        return std::lexicographical_compare(b, b + 4, a, a + 4);
    }
    bool write(sqlite3_stmt* statement, std::initializer_list<const std::string*> values)
    {
        int i = 0;
        for (const std::string* value : values)
            sqlite3_bind_text(statement, ++i, value->c_str(), int(value->size()), SQLITE_STATIC);
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done;
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_setResource = nullptr;
    sqlite3_stmt* m_setInstalled = nullptr;
};

// Every product's installed version recorded, as the scan does after its folders.
bool recordProducts(Fixture& f, PlainStateDB& db)
{
    bool written = true;
    for (const ResourceScanProduct& product : f.products)
        written = db.setInstalled(product.upid.toString(), product.version.toString(4)) && written;
    return written;
}

std::string readAll(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a set's ".meta" as the scan must: parsed as XML, its root looked at.
bool parseMeta(const std::string& bytes)
{
    zelxml::Document document;
    xercesc::DOMElement* root = nullptr;
    return document.parse(bytes.data(), bytes.size()) && document.element(root, -1);
}

// The ".PAResources" items of a container written below `to` (folders as the item names say);
// the ".meta" items' bytes are kept.
bool extractPlain(const std::string& container, const std::string& to, std::vector<std::string>& metas)
{
    ZEL::GP::FileContainerStorage storage;
    std::vector<ZEL::GP::ContainerItem> items;
    if (!storage.open(ZEL::GP::Path(container), ZEL::GP::OpenRead) || !storage.listItems(items))
        return false;
    std::vector<char> buffer(1 << 16);
    for (const ZEL::GP::ContainerItem& item : items) {
        if (item.name.compare(0, 12, ".PAResources") != 0)
            continue;
        std::string relative = item.name.substr(1);
        for (char& c : relative)
            if (c == '|')
                c = '/';
        const std::string file = to + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        ZEL::GP::FileStream in;
        if (!in.open(ZEL::GP::Path(container + "<" + item.name), ZEL::GP::OpenRead, ZEL::GP::LockNone))
            return false;
        std::string bytes;
        while (const std::uint64_t n = in.read(buffer.data(), buffer.size()))
            bytes.append(buffer.data(), n);
        std::ofstream(file, std::ios::binary) << bytes;
        if (file.size() > 5 && file.compare(file.size() - 5, 5, ".meta") == 0)
            metas.push_back(bytes);
    }
    return true;
}

// A set below a vendor: the scan looks through the vendor's folder (no meta file there) for it.
void listVendorFolder(const SetKey& key, const std::string& set)
{
    if (key.level.find('|') != std::string::npos)
        listFolder(std::filesystem::path(set).parent_path().string());
}

// The extraction folder as the scan of it must see it: its entries (for containers), then the
// sets below its "PAResources" folder, each visited with its folder.
template <class Visit>
void forEachExtractedSet(const std::string& extraction, Visit visit)
{
    listFolder(extraction);
    for (const auto& type : std::filesystem::directory_iterator(extraction + "/PAResources"))
        for (const auto& set : std::filesystem::directory_iterator(type.path()))
            visit(set.path().string());
}

// Copies a set's files but its ".meta" into `to`, and writes the ".meta" there anew after parsing it.
bool copySet(const std::string& set, const std::string& to)
{
    std::filesystem::create_directories(to);
    std::string meta;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(set)) {
        const std::string relative = std::filesystem::relative(entry.path(), set).string();
        if (entry.is_directory()) {
            std::filesystem::create_directories(to + "/" + relative);
        } else if (entry.path().extension() == ".meta") {
            meta = readAll(entry.path().string());
        } else {
            std::filesystem::copy_file(entry.path(), to + "/" + relative);
        }
    }
    if (!parseMeta(meta))
        return false;
    std::ofstream(to + "/set.meta", std::ios::binary) << meta;
    return true;
}

void BM_PlainCopyWithContainersAndMeta(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string target = f.root.path() + "/plain-copy";
    const std::string extraction = f.root.path() + "/plain-extraction";
    PlainStateDB db(f);
    if (!db.ready())
        state.SkipWithError("the engine database did not open");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(target);
        state.ResumeTiming();
        db.begin();
        // No resources folder yet: whatever the database remembers of sets is forgotten.
        db.clearResources();
        probeProducts(f);
        std::size_t n = 0;
        for (std::size_t i = 0; i < f.plainSets.size(); ++i) {
            listVendorFolder(f.plainKeys[i], f.plainSets[i]);
            if (db.upToDate(f.plainKeys[i]))
                state.SkipWithError("a set was up to date");
            if (!copySet(f.plainSets[i], target + "/" + std::to_string(n++)) || !db.setResource(f.plainKeys[i]))
                state.SkipWithError("a set did not copy");
        }
        for (std::size_t i = 0; i < f.containers.size(); ++i) {
            std::vector<std::string> metas;
            if (!extractPlain(f.containers[i], extraction, metas))
                state.SkipWithError("a container did not extract");
            forEachExtractedSet(extraction, [&](const std::string& set) {
                if (db.upToDate(f.containerKeys[i]))
                    state.SkipWithError("an extracted set was up to date");
                if (!copySet(set, target + "/" + std::to_string(n++)) || !db.setResource(f.containerKeys[i]))
                    state.SkipWithError("an extracted set did not copy");
            });
            std::filesystem::remove_all(extraction);
        }
        if (!recordProducts(f, db) || !db.commit())
            state.SkipWithError("the engine database was not written");
    }
    state.counters["sets"] = double(f.plainSets.size() + f.containers.size());
}
BENCHMARK(BM_PlainCopyWithContainersAndMeta)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainUpToDateWithContainersAndMeta(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string extraction = f.root.path() + "/plain-extraction";
    PlainStateDB db(f);
    if (!db.ready())
        state.SkipWithError("the engine database did not open");
    // The database knows every set already, as after a first run.
    db.begin();
    for (const std::vector<SetKey>* keys : {&f.plainKeys, &f.containerKeys})
        for (const SetKey& key : *keys)
            db.setResource(key);
    recordProducts(f, db);
    db.commit();
    // A set's meta file found in its folder, parsed, and its version looked up; how many were found.
    const auto upToDateSet = [&](const std::string& set, const SetKey& key) {
        std::size_t found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(set))
            if (entry.path().extension() == ".meta") {
                ++found;
                if (!parseMeta(readAll(entry.path().string())) || !db.upToDate(key))
                    state.SkipWithError("a meta file did not parse or its set was not up to date");
            }
        return found;
    };
    for (auto _ : state) {
        db.begin();
        probeProducts(f);
        for (std::size_t i = 0; i < f.plainSets.size(); ++i) {
            listVendorFolder(f.plainKeys[i], f.plainSets[i]);
            upToDateSet(f.plainSets[i], f.plainKeys[i]);
        }
        for (std::size_t i = 0; i < f.containers.size(); ++i) {
            std::vector<std::string> metas;
            if (!extractPlain(f.containers[i], extraction, metas))
                state.SkipWithError("a container did not extract");
            // The extracted meta files are read where the extraction put them, as the scan of the
            // extraction folder finds them.
            std::size_t read = 0;
            forEachExtractedSet(extraction, [&](const std::string& set) { read += upToDateSet(set, f.containerKeys[i]); });
            if (read != metas.size())
                state.SkipWithError("an extracted meta file was not found");
            std::filesystem::remove_all(extraction);
        }
        if (!recordProducts(f, db) || !db.commit())
            state.SkipWithError("the engine database was not written");
    }
}
BENCHMARK(BM_PlainUpToDateWithContainersAndMeta)->Unit(benchmark::kMillisecond)->Iterations(3);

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
