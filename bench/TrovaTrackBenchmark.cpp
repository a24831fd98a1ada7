// Queueing one event with the full set of common properties (about 40, as the client sets them)
// through the telemetry client, against the same merge and JSON conversion written directly with
// nlohmann-json into a std::deque under a mutex.
#include "EventQueue.h"
#include "trova/Trova.h"
#include "trova/internal/StartOptions.h"

#include <testsupport/ScopedSystemRoot.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>

namespace {

using zel::trova::Event;
using zel::trova::Value;

// Both variants handle this many events per timed iteration, which keeps the pauses for emptying
// the queue rare against the work measured.
constexpr int kEventsPerIteration = 1000;

// Building the event is part of the measured work, as the plain variant also builds its four
// properties inside the loop.
Event stepEvent(int n)
{
    Event event("Installation");
    event.setProperty("Phase", Value("Download"));
    event.setProperty("State", Value("Succeeded"));
    event.setProperty("Package name", Value("Bass Station"));
    event.setProperty("Installer size (MB)", Value(std::uint64_t(n)));
    return event;
}

// Starts the telemetry client once and learns which common properties it adds. root is a member,
// so it exists before the constructor's body runs and outlives the shutdown in the destructor.
struct Client {
    Client()
    {
        zel::trova::StartOptions options;
        options.configurationUrl.clear();
        zel::trova::setStartOptions(options);
        zel::trova::setSendingEnabled(false); // the worker keeps still; the benchmark drains the queue
        zel::trova::setSuperProperty("Screen count", Value(std::uint64_t(1)));
        // A list of screens, each a list of two numbers: here one screen of 1920 by 1080.
        zel::trova::setSuperProperty("Screen resolutions (x, y)",
            Value(Value::ListType{Value(Value::ListType{Value(std::uint64_t(1920)), Value(std::uint64_t(1080))})}));
        zel::trova::initialize("Orvane", zel::commons::VersionNumber{1, 9, 1, 103, true}, 0, true);
        // A probe: what the queue holds for it beyond its own properties is the common set.
        // Sending was turned off before initialize, so the event is still there to be taken.
        zel::trova::track(stepEvent(0));
        // The common set as the client queues it, for the plain variant.
        for (auto& event : zel::trova::EventQueue::instance().take(1000)) {
            if (event["event"] != "Installation")
                continue;
            for (auto& [name, value] : event["properties"].items()) {
                // Four of these names belong to the event and three are set afresh per event by
                // the plain variant. Left in, they would be counted twice in the "properties"
                // counter.
                if (name != "Phase" && name != "State" && name != "Package name" && name != "Installer size (MB)"
                    && name != "time" && name != "Time since app start (seconds)" && name != "Was cached")
                    common[name] = value;
            }
        }
    }
    ~Client() { zel::trova::shutdown(); }

    zel::test::ScopedSystemRoot root;
    std::map<std::string, nlohmann::json> common;
};

// Built on the first call and shared by both benchmarks, so either can run alone.
Client& client()
{
    static Client instance;
    return instance;
}

void BM_TrackThroughTheClient(benchmark::State& state)
{
    // Called ahead of the loop to keep the client's start out of the timing.
    client();
    for (auto _ : state) {
        for (int n = 0; n < kEventsPerIteration; ++n)
            zel::trova::track(stepEvent(n));
        state.PauseTiming();
        // Asks for twice the number queued, which leaves room for other events. Without this the
        // queue would grow from iteration to iteration.
        zel::trova::EventQueue::instance().take(kEventsPerIteration * 2);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerIteration);
    // The 7 are the names left out of common: four from stepEvent and three set per event.
    state.counters["properties"] = double(client().common.size() + 7);
}
BENCHMARK(BM_TrackThroughTheClient)->Unit(benchmark::kMicrosecond);

void BM_TrackPlainJson(benchmark::State& state)
{
    const std::map<std::string, nlohmann::json>& common = client().common;
    std::mutex mutex;
    std::deque<nlohmann::json> queue;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int n = 0; n < kEventsPerIteration; ++n) {
            nlohmann::json event = {{"event", "Installation"},
                {"properties", {{"Phase", "Download"}, {"State", "Succeeded"}, {"Package name", "Bass Station"}, {"Installer size (MB)", std::uint64_t(n)}}}};
            nlohmann::json& properties = event["properties"];
            // Held from the merge to the push, once per event. No other thread uses this mutex, so
            // the cost is that of an uncontended lock.
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto& [name, value] : common) {
                // A property of the event itself wins over a common one of the same name.
                if (!properties.contains(name))
                    properties[name] = value;
            }
            using namespace std::chrono;
            properties["time"] = std::int64_t(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
            properties["Time since app start (seconds)"] =
                std::int64_t(duration_cast<seconds>(steady_clock::now() - started).count());
            properties["Was cached"] = std::uint64_t(0);
            queue.push_back(std::move(event));
        }
        state.PauseTiming();
        // Destroying the 1000 values stays off the clock, like take() in the other benchmark.
        queue.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerIteration);
}
BENCHMARK(BM_TrackPlainJson)->Unit(benchmark::kMicrosecond);

} // namespace
