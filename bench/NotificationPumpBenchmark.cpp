// The engine API's notification path: the latency from queueing an event to its listener's call
// through TheRealPAL's pump (p50 and max), and the cost of 100,000 events queued from four threads
// and pumped, against a plain std::mutex + std::vector swap doing the same copies.
#include "TheRealPAL.h"

#include <engine/StaticCommunicator.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace ZEL::PA;

namespace {

using Clock = std::chrono::steady_clock;

// Listener of both throughput benchmarks. It ignores the event's contents and adds one per call,
// so the listener's own work stays small beside queueing and delivery.
struct Counter : ClientBase {
    void onOperationEvent(const tOperationStatus&, eError, const OperationData&) override { ++count; }
    std::atomic<std::uint64_t> count{0};
};

constexpr int kEvents = 100000;
// Has to divide kEvents evenly: each producer queues 100000 / 4 = 25000 events, while the item
// count reported is kEvents itself. With 3 threads only 99999 would be queued and the reported
// rate would be slightly off.
constexpr int kThreads = 4;

void QueueAndPump(benchmark::State& state)
{
    for (auto _ : state) {
        StaticCommunicator communicator;
        Counter listener;
        std::uint32_t id = 0;
        // The callback hands out 1, the number the producers' statuses begin with; change the two
        // together. PumpLatency pairs 2 with 2 in the same way.
        communicator.registerOperationListener(&listener, id, false, [](std::uint32_t& out) {
            out = 1;
            return ERROR_NO_ERROR;
        });
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([&communicator] {
                const OperationData data(0, "progress");
                for (int i = 0; i < kEvents / kThreads; ++i)
                    communicator.onOperationEvent(tOperationStatus{1, 8, MessageProgress}, ERROR_NO_ERROR, data);
            });
        // All producers finish before the pump is called, so this one call comes after the last
        // event was queued. The joins also keep the threads from outliving the communicator they
        // hold by reference.
        for (auto& producer : producers)
            producer.join();
        communicator.pumpNotifications();
        benchmark::DoNotOptimize(listener.count.load());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

// The same copies through a plain mutex and vector swap.
void PlainMutexVector(benchmark::State& state)
{
    struct Event {
        tOperationStatus status;
        eError error;
        std::shared_ptr<OperationData> data;
    };
    for (auto _ : state) {
        std::mutex mutex;
        std::vector<Event> queue;
        Counter listener;
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([&] {
                const OperationData data(0, "progress");
                for (int i = 0; i < kEvents / kThreads; ++i) {
                    // The copy and its allocation are made before the lock is taken, so the
                    // producers contend only for the push.
                    Event event{tOperationStatus{1, 8, MessageProgress}, ERROR_NO_ERROR, std::make_shared<OperationData>(data)};
                    std::lock_guard<std::mutex> lock(mutex);
                    queue.push_back(std::move(event));
                }
            });
        for (auto& producer : producers)
            producer.join();
        std::vector<Event> taken;
        {
            // Swapping under the lock empties the queue in constant time, and the listener is then
            // called with the mutex free.
            std::lock_guard<std::mutex> lock(mutex);
            taken.swap(queue);
        }
        for (const Event& event : taken)
            listener.onOperationEvent(event.status, event.error, *event.data);
        benchmark::DoNotOptimize(listener.count.load());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

// Queueing to the listener's call through the real pump of TheRealPAL; counters in milliseconds.
void PumpLatency(benchmark::State& state)
{
    // The mutex guards the fields below it, which the benchmark's thread and the thread that
    // delivers the event both use.
    struct Timed : ClientBase {
        void onOperationEvent(const tOperationStatus&, eError, const OperationData&) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The clock is read once the mutex is held, so a wait for that mutex counts towards
            // the latency.
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            heard = true;
            changed.notify_all();
        }
        std::mutex mutex;
        std::condition_variable changed;
        Clock::time_point sent;
        bool heard = false;
        std::vector<double> latencies;
    } listener;
    if (initializeCommunicator() != ERROR_NO_ERROR) {
        state.SkipWithError("the engine did not start");
        return;
    }
    {
        // The block ends the life of the PAL before deinitializeCommunicator runs. The listener is
        // declared outside it and so outlives both.
        zel::cloud::client::TheRealPAL pal;
        StaticCommunicator& communicator = *ZEL::PA::communicator();
        for (auto _ : state) {
            std::uint32_t id = 0;
            communicator.registerOperationListener(&listener, id, false, [](std::uint32_t& out) {
                out = 2;
                return ERROR_NO_ERROR;
            });
            {
                // Resetting the flag and taking the start time come before the event is queued;
                // otherwise a fast delivery could be measured from an old start or have its flag
                // wiped. The lock is released before queueing, because the listener takes the same
                // mutex.
                std::lock_guard<std::mutex> lock(listener.mutex);
                listener.heard = false;
                listener.sent = Clock::now();
            }
            communicator.onOperationEvent(tOperationStatus{2, 8, MessageFinished}, ERROR_NO_ERROR, OperationData());
            std::unique_lock<std::mutex> lock(listener.mutex);
            // The predicate covers a listener that was called before this wait began: the flag is
            // already true and the wait returns at once.
            listener.changed.wait(lock, [&] { return listener.heard; });
        }
    }
    deinitializeCommunicator();
    std::vector<double> sorted = listener.latencies;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
        // With 40 samples this is index 20, the upper of the two middle values.
        state.counters["p50_ms"] = sorted[sorted.size() / 2];
        state.counters["max_ms"] = sorted.back();
    }
}

// Real time is needed because the producers work on threads of their own, whose processor time the
// benchmark's thread would not show.
BENCHMARK(QueueAndPump)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainMutexVector)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PumpLatency)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
