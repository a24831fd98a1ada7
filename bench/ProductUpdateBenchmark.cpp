// The update database over the generated answer of 10,000 artifacts and the 2,400 generated
// records, 2,000 of them installed on the benchmark's machine and found by the product
// database's scan: each case against the plain work it stands on (the same members copied out of
// the same JSON model, the plain three-pass filter over plain structs of the same products).
#include "CatalogueInstallation.h"
#include "UpdateAnswer.h"

#include "productdb/statedb/EngineDB.h"
#include "productdb/updates/UDM2Parser.h"
#include "productdb/updates/UpdateDB.h"

#include <commons/UpdateCategory.h>
#include <engine/Engine.h>
#include <engine/JSON.h>
#include <gp/Library.h>
#include <testsupport/ScopedSystemRoot.h>
#include <zelxml/Document.h>
#include <zelxml/Init.h>

#include <benchmark/benchmark.h>
#include <boost/date_time/gregorian/gregorian.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ZEL::PX3;
using namespace productdb_fixtures;

namespace {

// The generated machine, scanned; the provider answers as the engine's does.
struct Machine {
    // The order matters: the folder and the two libraries come before the installation, and every
    // catalogue record, installed or not, is added to infos before the scan. plain is taken from
    // db after the scan, so the engine's filter and the plain one start from the same found
    // products.
    explicit Machine(const Catalogue& catalogue)
    {
        std::filesystem::create_directories(root.path() + "/drives/C/Data");
        ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion);
        zelxml::initialize(0x2000000, 0xF0002);
        installCatalogue(catalogue, 2000, "C:\\Data\\pal.db", 1800, 100);
        infos = std::make_shared<ProductInfoDB>(Engine::instance());
        for (const GeneratedRecord& generated : catalogue.records) {
            zelxml::Document document;
            document.parse(generated.xml.data(), generated.xml.size());
            xercesc::DOMElement* element = nullptr;
            document.element(element, -1);
            // The record comes from the pool of infos and is handed on to infos, so nothing here
            // deletes it.
            ProductInfo* record = infos->pool().allocate();
            record->readXml(element);
            infos->addProductInfo(record, false);
        }
        db = std::make_unique<ProductDB>(infos, std::make_shared<EngineDB>("C:\\Data\\pal.db"));
        db->scanInstalledProducts(nullptr);
        plain = plainInstallationOf(*db);
    }
    InstalledProductsProvider provider() const { return installedProductsOf(*db); }

    zel::test::ScopedSystemRoot root;
    std::shared_ptr<ProductInfoDB> infos;
    std::unique_ptr<ProductDB> db;
    PlainInstallation plain;
};

// Holds the parsed answer in the forms the cases need: JSON objects for reading, UpdateInfo2
// records for adding, and plain structs for the caller's floor. Members are initialised in
// declaration order, and answer, installed and caller all take catalogue, so catalogue has to stay
// ahead of them.
struct Fixture {
    Fixture()
        : catalogue(generateCatalogue({}))
        , answer(generateUpdateAnswer(catalogue, {}))
        , installed(catalogue)
        , caller(catalogue, firstIndexes(300))
    {
        JSON::ObjectBase* parsed = nullptr;
        JSON::parseText(parsed, answer.text);
        // root takes ownership of the raw pointer that parseText filled in. The cast below expects
        // the answer's outermost value to be an object.
        root.reset(parsed);
        std::shared_ptr<JSON::Object> body;
        std::shared_ptr<JSON::Array> array;
        static_cast<JSON::Object*>(parsed)->getObject("response_body", body);
        body->getArray("artifacts", array);
        for (std::size_t i = 0; i < array->size(); ++i) {
            std::shared_ptr<JSON::Object> object;
            array->getObject(i, object);
            artifacts.push_back(object);
            // The result is dereferenced without a test, so each generated artifact has to be one
            // that readUpdateInfo accepts. infos[i] is artifacts[i] read.
            infos.push_back(*readUpdateInfo(*object, {}));
        }
        // This database is only a way to the plain structs: it gets no provider and no
        // post-processing, and its rawList is converted once. Passing info as const leaves infos
        // whole for the cases that use it later.
        UpdateDB db;
        for (const UpdateInfo2& info : infos)
            db.addUpdateInfo(info);
        plain = plainUpdatesOf(db.rawList);
    }

    Catalogue catalogue;
    UpdateAnswer answer;
    Machine installed;
    AnswerProducts caller;
    std::unique_ptr<JSON::ObjectBase> root;
    std::vector<std::shared_ptr<JSON::Object>> artifacts;
    std::vector<UpdateInfo2> infos;
    std::vector<PlainUpdate> plain;
};

Fixture& fixture()
{
    // Built once, at the first call, which each case makes before its timing loop. The cases share
    // it, so they must leave its contents unchanged.
    static Fixture instance;
    return instance;
}

struct PlainFile {
    std::string url, targetFile;
    std::int32_t type = 0, targetDir = 0;
    double size = 0;
};

// What the floor reads from one artifact. The starting values of category, language, variant and
// status stand when the artifact lacks the member, since those are assigned only after a
// successful getString.
struct PlainRead {
    PlainUpdate update;
    std::string info;
    boost::gregorian::date date;
    std::int32_t category = 3, language = 0, variant = 0, status = 0;
    bool authRequired = true;
    Requirement platform;
    std::vector<PlainFile> files;
};

// Drops the last underscore and what follows it: "a_b_1" becomes "a_b". Text without an underscore
// comes back whole, and "_1" becomes empty.
std::string beforeLastUnderscore(const std::string& text)
{
    const std::size_t underscore = text.rfind('_');
    return underscore == std::string::npos ? text : text.substr(0, underscore);
}

void ReadUpdateInfo(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        for (const auto& artifact : f.artifacts)
            benchmark::DoNotOptimize(readUpdateInfo(*artifact, {}));
}

// Every member the reader reads, each converted as the reader does, with the plain library calls.
void ReadUpdateInfo_Floor(benchmark::State& state)
{
    Fixture& f = fixture();
    // Reads one list of upids with version bounds into out; a missing list leaves out as it was.
    // The flag decides whether max_version counts: "dependencies" is read with false and takes
    // only min_version, "requirements" is read with true and takes both.
    auto dependencies = [](const JSON::Object& object, const char* name, bool requirement,
                            std::vector<std::pair<zel::commons::UPID, Requirement>>& out) {
        std::shared_ptr<JSON::Array> array;
        if (!object.getArray(name, array))
            return;
        for (const auto& element : array->elements) {
            const auto& entry = std::get<std::shared_ptr<JSON::Object>>(element);
            std::string upid, bound;
            entry->getString("upid", upid);
            Requirement condition(255);
            if (entry->getString("min_version", bound))
                condition.setMinVersion(bound);
            if (requirement && entry->getString("max_version", bound))
                condition.setMaxVersion(bound);
            out.emplace_back(zel::commons::UPID::fromString(upid), condition);
        }
    };
    for (auto _ : state) {
        for (const auto& artifact : f.artifacts) {
            PlainRead read;
            std::string text;
            artifact->getString("update_id", text);
            read.update.id = zel::commons::UPID::fromString(text);
            artifact->getString("upid", text);
            read.update.products.push_back(zel::commons::UPID::fromString(text));
            artifact->getString("title", read.update.title);
            artifact->getString("version", text);
            read.update.version = zel::commons::VersionNumber::fromString(text);
            artifact->getString("release_date", text);
            read.date = boost::gregorian::from_simple_string(text);
            artifact->getString("type", text);
            read.update.type = ZEL::PA::downloadTypeFromText(text);
            // The platform comes before the two system bounds, because setMaxOsVersion and
            // setMinOsVersion are given the platform found here.
            if (artifact->getString("platform", text))
                platformFromName(read.platform, beforeLastUnderscore(text));
            if (artifact->getString("os_max", text))
                read.platform.setMaxOsVersion(text, read.platform.platform);
            if (artifact->getString("os_min", text))
                read.platform.setMinOsVersion(text, read.platform.platform);
            artifact->getBool("auth_required", read.authRequired);
            artifact->getString("info", read.info);
            if (artifact->getString("priority", text))
                read.category = zel::commons::updateCategoryFromText(beforeLastUnderscore(text));
            if (artifact->getString("language", text))
                read.language = zel::commons::languageFromText(beforeLastUnderscore(text));
            // variant and status are matched as they stand, while platform, priority and language
            // first lose their last underscore part.
            if (artifact->getString("variant", text))
                read.variant = updateVariantFromText(text);
            if (artifact->getString("status", text))
                read.status = updateStatusFromText(text);
            std::shared_ptr<JSON::Array> files;
            // The array is used without a test, unlike the dependency lists, so each artifact has
            // to carry it, though it may be empty.
            artifact->getArray("files", files);
            for (const auto& element : files->elements) {
                const auto& file = std::get<std::shared_ptr<JSON::Object>>(element);
                PlainFile plainFile;
                file->getString("url", plainFile.url);
                file->getNumber("filesize", plainFile.size);
                if (file->getString("type", text))
                    plainFile.type = ZEL::PA::downloadFileTypeFromText(text);
                if (file->getString("target_dir", text))
                    plainFile.targetDir = ZEL::PA::targetDirKindFromText(text);
                file->getString("target_file", plainFile.targetFile);
                read.files.push_back(std::move(plainFile));
            }
            dependencies(*artifact, "dependencies", false, read.update.dependencies);
            dependencies(*artifact, "requirements", true, read.update.requirements);
            benchmark::DoNotOptimize(read);
        }
    }
}

// Both cases take the parsed records as the engine hands them over, by move: the copies of the
// parsed records are made outside the timing.
void AddAndFilter(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        // Adding moves the records out, so each iteration needs a full set of its own, and f.infos
        // stays untouched.
        std::vector<UpdateInfo2> parsed = f.infos;
        state.ResumeTiming();
        // A new database per iteration, so no update of an earlier pass is in its lists. Filtering
        // runs once, after the last record is added.
        UpdateDB db(f.installed.provider());
        for (UpdateInfo2& info : parsed)
            db.addUpdateInfo(std::move(info));
        db.postProcessUpdateList();
        benchmark::DoNotOptimize(db.availableList.size());
    }
}

// sequence is the record's index in kept, its place in adding order, which settles the order of
// entries with equal type.
struct PlainListEntry {
    zel::commons::UPID id;
    std::int32_t type = 0;
    std::shared_ptr<UpdateInfo2> info;
    std::size_t sequence = 0;
};

void AddAndFilter_Floor(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<UpdateInfo2> parsed = f.infos;
        state.ResumeTiming();
        // The shared copy of each record that the list keeps, the members the plain passes read
        // copied into a map by id, then the plain passes.
        std::vector<std::shared_ptr<UpdateInfo2>> kept;
        kept.reserve(parsed.size());
        // The map puts the updates in id order, which the binary search further down needs. Where
        // an id occurs twice, emplace keeps the first record.
        std::map<zel::commons::UPID, std::pair<PlainUpdate, std::size_t>> byId;
        for (UpdateInfo2& info : parsed)
            if (matchesOsVersion(info.platform)) {
                // record refers to the object behind the shared pointer, not to info, which has
                // just been moved from. With records 0, 1 and 2 and record 1 turned away by the OS
                // check, record 2 is stored at index 1 of kept.
                const auto& record = *kept.emplace_back(std::make_shared<UpdateInfo2>(std::move(info)));
                byId.emplace(record.updateId,
                    std::make_pair(PlainUpdate{record.updateId, record.type, record.version, record.title,
                                       std::vector<zel::commons::UPID>(record.products.begin(), record.products.end()),
                                       record.requirements, record.dependencies},
                        kept.size() - 1));
            }
        std::vector<PlainUpdate> updates;
        std::vector<std::size_t> sequences;
        updates.reserve(byId.size());
        sequences.reserve(byId.size());
        // updates[p] and sequences[p] describe the same record from here on. The plain structs are
        // moved out, so byId is not to be read afterwards.
        for (auto& item : byId) {
            updates.push_back(std::move(item.second.first));
            sequences.push_back(item.second.second);
        }
        const std::vector<zel::commons::UPID> surviving = plainFilter(updates, f.installed.plain, 0);
        // The filtered list: an entry with a shared reference to each kept record, in id order,
        // and the same entries in type order (adding order among equal types).
        std::vector<std::size_t> positions;
        positions.reserve(surviving.size());
        for (const zel::commons::UPID& id : surviving)
            positions.push_back(std::size_t(std::lower_bound(updates.begin(), updates.end(), id,
                                                [](const PlainUpdate& update, const zel::commons::UPID& key) {
                                                    return update.id < key;
                                                })
                - updates.begin()));
        // Positions follow id order, so sorting them puts the entries in id order whatever order
        // plainFilter returned.
        std::sort(positions.begin(), positions.end());
        std::vector<PlainListEntry> available;
        available.reserve(positions.size());
        for (std::size_t position : positions)
            available.push_back({updates[position].id, updates[position].type, kept[sequences[position]], sequences[position]});
        // These pointers lead into available, which must not grow from here on.
        std::vector<const PlainListEntry*> byType;
        byType.reserve(available.size());
        for (const PlainListEntry& entry : available)
            byType.push_back(&entry);
        // std::sort does not keep equal elements in order, so the sequence is part of the key: (2,
        // 5), (1, 9), (1, 3) become (1, 3), (1, 9), (2, 5).
        std::sort(byType.begin(), byType.end(), [](const PlainListEntry* left, const PlainListEntry* right) {
            return std::make_pair(left->type, left->sequence) < std::make_pair(right->type, right->sequence);
        });
        benchmark::DoNotOptimize(byType.data());
    }
}

void CallerDownloads(benchmark::State& state)
{
    Fixture& f = fixture();
    UpdateDB db(f.installed.provider());
    for (const UpdateInfo2& info : f.infos)
        db.addUpdateInfo(info);
    db.postProcessUpdateList();
    std::vector<zel::commons::UPID> ids;
    // Both sides must give the same answers, or the floor measures something else.
    db.getAvailableDownloads(ZEL::PA::eDownloadType(0), ids, f.caller.provider());
    std::vector<zel::commons::UPID> plainIds = plainFilter(f.plain, f.caller.plain(), 0);
    // The answers are compared as sorted lists, so a different order alone does not count as a
    // difference. An empty answer is refused too: two empty lists would agree and prove nothing.
    std::vector<zel::commons::UPID> sortedIds = ids;
    std::sort(sortedIds.begin(), sortedIds.end());
    std::sort(plainIds.begin(), plainIds.end());
    if (sortedIds != plainIds || ids.empty()) {
        state.SkipWithError("the plain filter answers differently");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < 100; ++i) {
            // The provider is made anew for each call, as the floor makes its plain() argument, so
            // both sides carry that cost.
            db.getAvailableDownloads(ZEL::PA::eDownloadType(0), ids, f.caller.provider());
            benchmark::DoNotOptimize(ids.data());
        }
}

void CallerDownloads_Floor(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        for (int i = 0; i < 100; ++i)
            benchmark::DoNotOptimize(plainFilter(f.plain, f.caller.plain(), 0));
}

} // namespace

BENCHMARK(ReadUpdateInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadUpdateInfo_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(AddAndFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(AddAndFilter_Floor)->Unit(benchmark::kMillisecond);
// The time shown covers 100 calls, so 5 ms here would mean 50 microseconds a call.
BENCHMARK(CallerDownloads)->Unit(benchmark::kMillisecond);
BENCHMARK(CallerDownloads_Floor)->Unit(benchmark::kMillisecond);
