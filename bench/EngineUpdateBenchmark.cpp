// engine_update_bench: the account service's generated answer of 10,000 artifacts read by an
// engine that has scanned a generated machine of 2,000 installed products (and 400 more known),
// written by orvane-engine-fixture into a fresh system root:
//   - UpdateUpdateDB: the whole refresh into an emptied update database (parse, read, add,
//     filter), and its parse alone against nlohmann-json's parse of the same text;
//   - AvailableDownloads: slot 82 for all types (one handle per update);
//   - AvailableDownloadsFor: 100 calls of slot 81 with 300 products at versions of the caller's.
#include <engine/Engine.h>
#include <engine/JSON.h>
#include <engine/StaticCommunicator.h>
#include <gp/Library.h>
#include <testsupport/TempDir.h>
#include <zelxml/Init.h>

#include <CatalogueGenerator.h>
#include <UpdateAnswer.h>

#include <productdb/updates/UpdateDB.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ZEL::PA;

// Times how an engine that has already scanned its products takes in a large update answer and
// lists downloads from it. One Machine per process, built when the first benchmark asks for it,
// supplies the running engine, the answer text and 300 product and version pairs. The refresh
// benchmark empties the update database before each round, while the two listing benchmarks fill
// it once before their loops, so none of them depends on which ran earlier. The two parse
// benchmarks work on the text alone and leave the database as it is.
struct Machine {
    Machine()
    {
        const std::string fixture = std::string(ORVANE_ENGINE_FIXTURE_PROGRAM) + " --root " + root.path()
            + " --installed 2000 --known 400 --seed 20261227 > /dev/null";
        // std::system returns only when the fixture program has ended, so the whole tree is on
        // disk before the library and the engine start on it.
        if (std::system(fixture.c_str()) != 0)
            throw std::runtime_error("the machine could not be written");
        ::setenv("ZEL_SYSTEM_ROOT", root.path().c_str(), 1);
        if (!ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion,
                ZEL::GP::kLibraryVersion))
            throw std::runtime_error("the platform library does not start");
        zelxml::initialize(0x2000000, 0xF0002);
        if (initializeCommunicator() != ERROR_NO_ERROR)
            throw std::runtime_error("the engine does not start");
        ZEL::PX3::Engine& engine = ZEL::PX3::Engine::instance();
        std::uint32_t id = 0;
        // The scan builds on the load: || stops at the first failure, so a failed load throws
        // without a scan being asked for.
        if (engine.startLoadProductInfos(nullptr, id, true) != ERROR_NO_ERROR
            || engine.startProductScan(nullptr, id, SNPID(0), AfterScanNothing, true) != ERROR_NO_ERROR)
            throw std::runtime_error("the machine could not be scanned");
        // The generator's catalogue is the fixture program's: the same seed and count.
        const auto catalogue = productdb_fixtures::generateCatalogue({20261227, 2400});
        answer = productdb_fixtures::generateUpdateAnswer(catalogue, {}).text;
        // Takes every seventh record: the last, i = 299, reads index 2093, inside the 2,400
        // records asked for above. Even i pairs its product with version 2.30 and odd i with 1.0,
        // 150 of each.
        for (std::size_t i = 0; i < 300; ++i)
            supplied.emplace_back(zel::commons::UPID::fromString(catalogue.records[i * 7].upid),
                zel::commons::VersionNumber::fromString(i % 2 ? "1.0" : "2.30"));
        std::uint64_t installed = 0;
        communicator()->getNumInstalledProducts(installed, true);
        // Written to stderr so that a report sent to stdout, such as JSON, stays parseable.
        std::fprintf(stderr, "machine: %llu installed products; answer: %zu bytes\n",
            static_cast<unsigned long long>(installed), answer.size());
    }

    // Runs at program exit, because the one instance is static. The body runs before the members
    // are destroyed, so the engine is shut down while its system root still exists.
    ~Machine() { deinitializeCommunicator(); }

    const zel::test::TempDir root;
    std::string answer;
    std::vector<std::pair<zel::commons::UPID, zel::commons::VersionNumber>> supplied;
};

// Built on the first call rather than at load time, so merely listing the benchmarks writes no
// machine. Callers fetch it before their timed loop, which keeps the set-up out of the figures.
Machine& machine()
{
    static Machine instance;
    return instance;
}

void emptyUpdates()
{
    ZEL::PX3::Engine& engine = ZEL::PX3::Engine::instance();
    // A named guard holds the lock to the closing brace; an unnamed one would give it back before
    // clear() ran. It is released before the caller goes on to refill the database.
    const ZEL::PX3::SharedSpinLock::Guard hold(engine.updateLock, true, true);
    engine.updateDB()->clear();
}

void UpdateUpdateDB(benchmark::State& state)
{
    Machine& m = machine();
    for (auto _ : state) {
        // Clearing is off the clock but needed in every round: without it, rounds two to five
        // would refresh a database that already holds this answer.
        state.PauseTiming();
        emptyUpdates();
        state.ResumeTiming();
        if (communicator()->updateUpdateDB(m.answer) != ERROR_NO_ERROR)
            state.SkipWithError("the answer was refused");
    }
    state.counters["available"] = double(ZEL::PX3::Engine::instance().updateDB()->availableList.size());
}

void UpdateUpdateDB_Parse(benchmark::State& state)
{
    Machine& m = machine();
    for (auto _ : state) {
        ZEL::PX3::JSON::ObjectBase* root = nullptr;
        if (!ZEL::PX3::JSON::parseText(root, m.answer))
            state.SkipWithError("the answer does not parse");
        // Freeing the tree is part of the timed work, as it is in the floor, where the temporary
        // json value is destroyed at the end of its statement.
        delete root;
    }
}

void UpdateUpdateDB_ParseFloor(benchmark::State& state)
{
    Machine& m = machine();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(m.answer));
}

void AvailableDownloads(benchmark::State& state)
{
    Machine& m = machine();
    // Start from the same contents whatever ran before; clearing and refilling happen once,
    // outside the timed loop.
    emptyUpdates();
    communicator()->updateUpdateDB(m.answer);
    std::size_t listed = 0;
    for (auto _ : state) {
        HUpdateInfoList handles;
        communicator()->getAvailableDownloads(0, handles);
        listed = handles.size();
    }
    state.counters["handles"] = double(listed);
}

void AvailableDownloadsFor(benchmark::State& state)
{
    Machine& m = machine();
    emptyUpdates();
    communicator()->updateUpdateDB(m.answer);
    std::size_t listed = 0;
    for (auto _ : state) {
        // One iteration is 100 calls, so the reported time must be divided by 100: 250 ms would
        // mean 2.5 ms a call. Each call gets a fresh list, so the counter shows the handles of one
        // call, not a sum.
        for (int call = 0; call < 100; ++call) {
            HUpdateInfoList handles;
            communicator()->getAvailableDownloads(0, m.supplied, handles);
            listed = handles.size();
        }
    }
    state.counters["handles"] = double(listed);
}

} // namespace

BENCHMARK(UpdateUpdateDB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(UpdateUpdateDB_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(UpdateUpdateDB_ParseFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(AvailableDownloads)->Unit(benchmark::kMillisecond);
BENCHMARK(AvailableDownloadsFor)->Unit(benchmark::kMillisecond)->Iterations(3);
