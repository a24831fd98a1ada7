// Loading the generated catalogue's product-info files, each case against the plain work beneath
// it: each file's last-write time and MD5 as every first read takes them, the same files parsed by
// the XML layer (the JSON reader for the database) and walked with the conversions a record holds
// its values in, and the RIPEMD-160 of each record's field text wherever a record carries a hash
// (twice for XML, which the file reader checks and the store checks again; once for the
// database, which only the store checks), and each record filed in the store's ordered lookups
// (by UPID, by internal name, by registry key), and for the database the file states its file
// infos prime; in update mode the layer asked for each file's last-write time, and MD5 of the
// files that changed.
#include "CatalogueFiles.h"
#include "PlainRecords.h"

#include "productdb/infodb/ProductInfoDB.h"

#include <engine/Engine.h>
#include <gp/Digest.h>
#include <gp/FileInformation.h>
#include <gp/Library.h>
#include <gp/StreamDigest.h>
#include <testsupport/ProcessMemory.h>
#include <testsupport/ScopedSystemRoot.h>
#include <zelxml/Document.h>
#include <zelxml/Init.h>

#include <benchmark/benchmark.h>

#include <commons/UPID.h>

#include <oslayer/HostPath.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>

using namespace ZEL::PX3;

namespace {

ZEL::GP::Path fileIn(const ZEL::GP::Path& folder, const std::string& name)
{
    ZEL::GP::Path file(folder.getDirectory());
    file.setFileName(name);
    return file;
}

struct Fixture {
    Fixture()
    {
        std::filesystem::create_directories(root.path() + "/drives/C");
        ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion);
        zelxml::initialize(0x2000000, 0xF0002);
        catalogue = productdb_fixtures::generateCatalogue({});
        Engine::instance().getPath(2, shared);
        files = productdb_fixtures::writeRecordFiles(catalogue, shared);
        ZEL::GP::Path own;
        own.localAppData(true, "Orvane");
        hints = fileIn(own, "ProductHints.xml");
        productdb_fixtures::writeHintsFile(catalogue, hints);
        ZEL::GP::Path data;
        data.localAppData(true, "Catalogue");
        json = fileIn(data, "products.json");
        productdb_fixtures::writeJsonDatabase(catalogue, files, json);
        for (const auto& record : catalogue.records)
            upids.push_back(zel::commons::UPID::fromString(record.upid));
        for (const auto& file : files)
            digests.push_back(ZEL::GP::fileChecksum(file, 1));
    }

    zel::test::ScopedSystemRoot root;
    productdb_fixtures::Catalogue catalogue;
    ZEL::GP::Path shared;
    std::vector<ZEL::GP::Path> files;
    ZEL::GP::Path hints;
    ZEL::GP::Path json;
    std::vector<zel::commons::UPID> upids; // each record's, read once (the floors' reads convert it too)
    std::vector<std::string> digests; // each file's MD5, as the database's file infos give it
};

// The store's ordered lookups that every stored record enters: by UPID, by internal name (equal
// names kept) and by registry key; the records' product numbers are in the conversions' set.
struct PlainStore {
    std::map<zel::commons::UPID, std::size_t> byUpid;
    std::multimap<std::string, std::size_t> byName;
    std::map<std::string, std::size_t> byRegistryKey;

    void add(const Fixture& f, std::size_t i)
    {
        byUpid.emplace(f.upids[i], i);
        byName.emplace(f.catalogue.records[i].name, i);
        byRegistryKey.emplace(f.catalogue.records[i].regKey, i);
    }
    void clear()
    {
        byUpid.clear();
        byName.clear();
        byRegistryKey.clear();
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void walkXmlFile(const ZEL::GP::Path& file, std::vector<std::string>& strings, plain::Converted& converted)
{
    zelxml::Document document;
    zelxml::loadFromFile(document, file);
    xercesc::DOMElement* root = nullptr;
    if (document.element(root, -1) && root)
        plain::readElement(root, strings, converted);
}

// The folder walk every folder load makes: each entry's type, whether the layer marks it hidden,
// and its extension; the count of product-info files it lists.
std::size_t listXmlFiles(const std::string& hostFolder)
{
    std::size_t count = 0;
    DIR* folder = ::opendir(hostFolder.c_str());
    if (!folder)
        return 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        const std::string path = hostFolder + "/" + name;
        struct stat status {};
        char flag = 0;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || ::lgetxattr(path.c_str(), "user.zel.hidden", &flag, 1) == 1)
            continue;
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && name.size() - dot == 4 && (name[dot + 1] | 0x20) == 'x' && (name[dot + 2] | 0x20) == 'm' && (name[dot + 3] | 0x20) == 'l')
            ++count;
    }
    ::closedir(folder);
    return count;
}

// The host folder of the record files; empty, with the benchmark marked failed, when the walk
// would not list them all.
std::string hostFolderOf(benchmark::State& state, const Fixture& f)
{
    const std::string folder = zel::os::toHostPath(f.shared.getDirectory()).value_or(std::string());
    if (listXmlFiles(folder) != f.files.size())
        state.SkipWithError("the plain folder walk does not list the record files");
    return folder;
}

// The checksum test of a record that carries a hash, `times` times.
void checkRecord(const productdb_fixtures::GeneratedRecord& record, int times)
{
    if (record.carriesHash)
        for (int i = 0; i < times; ++i)
            benchmark::DoNotOptimize(ZEL::GP::digestHexOfText(record.checksumText, ZEL::GP::DigestRipemd160) == record.checksum);
}

// What every read of a file does first, cold or not: its last-write time and its MD5 (a new file
// has no stored time to stop at).
void checkFile(const ZEL::GP::Path& file)
{
    ZEL::GP::FileInformation information;
    benchmark::DoNotOptimize(file.fileInfo(information));
    benchmark::DoNotOptimize(ZEL::GP::fileChecksum(file, 1));
}

void reportPeak(benchmark::State& state)
{
    state.counters["peak_MiB"] = static_cast<double>(zel::test::peakResidentKib()) / 1024.0;
}

void ColdLoadFiles(benchmark::State& state)
{
    auto& f = fixture();
    zel::test::resetPeakResident();
    for (auto _ : state) {
        ProductInfoDB db(Engine::instance());
        db.loadProductInfosFromDirectory(f.shared, 0);
        benchmark::DoNotOptimize(db.size());
    }
    reportPeak(state);
}

void ColdLoadFiles_Floor(benchmark::State& state)
{
    auto& f = fixture();
    zel::test::resetPeakResident();
    std::vector<std::string> strings;
    plain::Converted converted;
    PlainStore store;
    const std::string folder = hostFolderOf(state, f);
    for (auto _ : state) {
        // What was read stays until the load ends, as the store keeps every record it read.
        strings.clear();
        converted.clear();
        benchmark::DoNotOptimize(listXmlFiles(folder));
        for (std::size_t i = 0; i < f.files.size(); ++i) {
            checkFile(f.files[i]);
            walkXmlFile(f.files[i], strings, converted);
            checkRecord(f.catalogue.records[i], 2);
            store.add(f, i);
            benchmark::DoNotOptimize(strings.data());
        }
        store.clear();
    }
    benchmark::DoNotOptimize(converted.sum);
    reportPeak(state);
}

void ColdLoadHints(benchmark::State& state)
{
    auto& f = fixture();
    zel::test::resetPeakResident();
    for (auto _ : state) {
        ProductInfoDB db(Engine::instance());
        db.readProductInfo(f.hints, 0);
        benchmark::DoNotOptimize(db.size());
    }
    reportPeak(state);
}

void ColdLoadHints_Floor(benchmark::State& state)
{
    auto& f = fixture();
    zel::test::resetPeakResident();
    std::vector<std::string> strings;
    plain::Converted converted;
    PlainStore store;
    for (auto _ : state) {
        strings.clear();
        converted.clear();
        checkFile(f.hints);
        walkXmlFile(f.hints, strings, converted);
        for (std::size_t i = 0; i < f.catalogue.records.size(); ++i) {
            checkRecord(f.catalogue.records[i], 2);
            store.add(f, i);
        }
        benchmark::DoNotOptimize(strings.data());
        store.clear();
    }
    benchmark::DoNotOptimize(converted.sum);
    reportPeak(state);
}

void ColdLoadJson(benchmark::State& state)
{
    auto& f = fixture();
    zel::test::resetPeakResident();
    for (auto _ : state) {
        ProductInfoDB db(Engine::instance());
        db.readProductInfo(f.json, 0);
        benchmark::DoNotOptimize(db.size());
    }
    reportPeak(state);
}

void ColdLoadJson_Floor(benchmark::State& state)
{
    auto& f = fixture();
    zel::test::resetPeakResident();
    std::vector<std::string> strings;
    double numbers = 0;
    plain::Converted converted;
    PlainStore store;
    // The file states the database's file infos prime: by full path, its time and digest.
    std::unordered_map<std::string, std::pair<std::uint64_t, std::string>> fileStates;
    for (auto _ : state) {
        checkFile(f.json);
        JSON::ObjectBase* root = nullptr;
        JSON::parseFile(root, f.json);
        std::unique_ptr<JSON::ObjectBase> owned(root);
        strings.clear();
        converted.clear();
        if (auto* object = dynamic_cast<JSON::Object*>(root))
            plain::readObject(*object, strings, numbers, converted);
        for (std::size_t i = 0; i < f.catalogue.records.size(); ++i) {
            checkRecord(f.catalogue.records[i], 1);
            store.add(f, i);
        }
        for (std::size_t i = 0; i < f.files.size(); ++i)
            fileStates.try_emplace(f.files[i].fullText, i, f.digests[i]);
        benchmark::DoNotOptimize(strings.data());
        store.clear();
        fileStates.clear();
    }
    benchmark::DoNotOptimize(converted.sum);
    reportPeak(state);
}

void UpdateUnchanged(benchmark::State& state)
{
    auto& f = fixture();
    ProductInfoDB db(Engine::instance());
    db.loadProductInfosFromDirectory(f.shared, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(db.loadProductInfosFromDirectory(f.shared, 1));
}

void UpdateUnchanged_Floor(benchmark::State& state)
{
    auto& f = fixture();
    const std::string folder = hostFolderOf(state, f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(listXmlFiles(folder));
        for (const auto& file : f.files) {
            ZEL::GP::FileInformation information;
            benchmark::DoNotOptimize(file.fileInfo(information));
        }
    }
}

// Every twentieth file written again with the same bytes: a new time, the same digest.
void touchFivePercent(const Fixture& f)
{
    for (std::size_t i = 0; i < f.files.size(); i += 20)
        productdb_fixtures::writeTextFile(f.files[i], "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProductHints spec=\"1.0.16\">" + f.catalogue.records[i].xml + "</ProductHints>");
}

void UpdateTouched(benchmark::State& state)
{
    auto& f = fixture();
    ProductInfoDB db(Engine::instance());
    db.loadProductInfosFromDirectory(f.shared, 1);
    for (auto _ : state) {
        state.PauseTiming();
        touchFivePercent(f);
        state.ResumeTiming();
        benchmark::DoNotOptimize(db.loadProductInfosFromDirectory(f.shared, 1));
    }
}

void UpdateTouched_Floor(benchmark::State& state)
{
    auto& f = fixture();
    const std::string folder = hostFolderOf(state, f);
    for (auto _ : state) {
        state.PauseTiming();
        touchFivePercent(f);
        state.ResumeTiming();
        benchmark::DoNotOptimize(listXmlFiles(folder));
        for (std::size_t i = 0; i < f.files.size(); ++i) {
            ZEL::GP::FileInformation information;
            benchmark::DoNotOptimize(f.files[i].fileInfo(information));
            if (i % 20 == 0)
                benchmark::DoNotOptimize(ZEL::GP::fileChecksum(f.files[i], 1));
        }
    }
}

} // namespace

BENCHMARK(ColdLoadFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(ColdLoadFiles_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(ColdLoadHints)->Unit(benchmark::kMillisecond);
BENCHMARK(ColdLoadHints_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(ColdLoadJson)->Unit(benchmark::kMillisecond);
BENCHMARK(ColdLoadJson_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(UpdateUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(UpdateUnchanged_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(UpdateTouched)->Unit(benchmark::kMillisecond);
BENCHMARK(UpdateTouched_Floor)->Unit(benchmark::kMillisecond);
