// The engine's product-lock test (a shared acquisition and release, paid by every product query)
// against std::shared_mutex, from 1 and 8 threads.
#include "engine/SharedSpinLock.h"

#include <benchmark/benchmark.h>

#include <shared_mutex>

namespace {

ZEL::PX3::SharedSpinLock spinLock;
std::shared_mutex sharedMutex;

void SharedSpinLockTest(benchmark::State& state)
{
    for (auto _ : state) {
        ZEL::PX3::SharedSpinLock::Guard guard(spinLock, false, false);
        benchmark::DoNotOptimize(guard.owns());
    }
}

void SharedMutexTest(benchmark::State& state)
{
    for (auto _ : state) {
        std::shared_lock<std::shared_mutex> guard(sharedMutex, std::try_to_lock);
        benchmark::DoNotOptimize(guard.owns_lock());
    }
}

BENCHMARK(SharedSpinLockTest)->Threads(1)->Threads(8);
BENCHMARK(SharedMutexTest)->Threads(1)->Threads(8);

} // namespace
