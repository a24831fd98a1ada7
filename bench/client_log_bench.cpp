// Latency of one log call of the client's file logger (formatted into the thread's own buffer; the
// file is written in the background) against one fprintf of a line to a file, from 1 and 8 threads.
// Reports the median and the 99th percentile of single calls in nanoseconds.
#include "logging/FileLoggerImpl.h"
#include "logging/FileLogging.h"
#include "logging/LogLineFormat.h"

#include "testsupport/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

using zel::cloud::client::FileLoggerImpl;

namespace {

const char* const message = "InstalledProducts scan finished: 42 products, 3 updates available";

struct Shared {
    std::unique_ptr<zel::test::TempDir> folder;
    std::unique_ptr<FileLoggerImpl> logger;
    FILE* plain = nullptr;
};
Shared shared;

void setUp(const benchmark::State& state)
{
    if (state.thread_index() != 0)
        return;
    qSetMessagePattern(QString::fromLatin1(zel::cloud::client::logMessagePattern));
    shared.folder = std::make_unique<zel::test::TempDir>("orvane-log-bench");
    shared.logger = std::make_unique<FileLoggerImpl>();
    shared.logger->open(QString::fromStdString(shared.folder->path()), QStringLiteral("Orvane"), 0xA00000);
    shared.plain = std::fopen(shared.folder->file("plain.log").c_str(), "a");
}

void tearDown(const benchmark::State& state)
{
    if (state.thread_index() != 0)
        return;
    shared.logger->drain();
    shared.logger.reset();
    std::fclose(shared.plain);
    shared.folder.reset();
}

void report(benchmark::State& state, std::vector<double>& samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[static_cast<size_t>(q * static_cast<double>(samples.size() - 1))]; };
    state.counters["p50_ns"] = benchmark::Counter(at(0.50), benchmark::Counter::kAvgThreads);
    state.counters["p99_ns"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
}

template <typename Call>
void measure(benchmark::State& state, Call call)
{
    std::vector<double> samples;
    samples.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    report(state, samples);
}

void logCalls(benchmark::State& state, zel::cloud::client::LogLineFormatter formatter)
{
    if (state.thread_index() == 0)
        shared.logger->setLineFormatter(formatter);
    const QString text = QString::fromLatin1(message);
    const QMessageLogContext context;
    measure(state, [&] { shared.logger->handleMessage(QtDebugMsg, context, text); });
}

// What the client does: its own pattern, formatted with the per-thread second cache.
void BM_ClientLogCall(benchmark::State& state) { logCalls(state, &zel::cloud::client::formatClientLogLine); }

// The same line through Qt's general pattern formatting (used when QT_MESSAGE_PATTERN is set).
void BM_ClientLogCallQtPattern(benchmark::State& state)
{
    logCalls(state, &zel::cloud::client::formatWithMessagePattern);
}

void BM_PlainFprintf(benchmark::State& state)
{
    measure(state, [&] { std::fprintf(shared.plain, "%s\n", message); });
}

} // namespace

BENCHMARK(BM_ClientLogCall)->Setup(setUp)->Teardown(tearDown)->Threads(1)->Threads(8)->Iterations(100000)->UseRealTime();
BENCHMARK(BM_ClientLogCallQtPattern)->Setup(setUp)->Teardown(tearDown)->Threads(1)->Threads(8)->Iterations(100000)->UseRealTime();
BENCHMARK(BM_PlainFprintf)->Setup(setUp)->Teardown(tearDown)->Threads(1)->Threads(8)->Iterations(100000)->UseRealTime();
