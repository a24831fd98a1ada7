// The telemetry client's sending passes: 10,000 queued events drained to the development telemetry
// service (one alias, then 200 batches of 50), against 200 sequential posts of the same bodies from
// a plain cpprestsdk loop, which like the client makes an HTTP client per request. Last, one
// shutdown while an upload is in flight, with the production timings.
#include "devservice/TelemetryService.h"
#include "trova/Trova.h"
#include "trova/internal/StartOptions.h"

#include <testsupport/ScopedSystemRoot.h>

#include <benchmark/benchmark.h>
#include <cpprest/http_client.h>

#include <chrono>

namespace {

using zel::trova::Event;
using zel::trova::Value;
using Answer = zel::devservice::TelemetryService::Answer;
using namespace std::chrono_literals;

constexpr int kEvents = 10000;
constexpr std::size_t kBatches = kEvents / 50;

struct Client {
    Client()
    {
        service.start();
        service.setConfiguration("TrackingServiceURL=" + service.uploadUrl() + "\nVersion=1\n");
        zel::trova::StartOptions options;
        options.configurationUrl = service.configurationUrl();
        zel::trova::setStartOptions(options);
        zel::trova::setSendApplicationEnd(false);
        zel::trova::initialize("Orvane", zel::commons::VersionNumber{1, 9, 1, 103, true}, 0, true);
        // The alias and "Application start" go first; the runs below see only batches.
        service.waitForUploads(2, 30s);
        zel::trova::setSendingEnabled(false);
    }

    // Queues the events while sending is off.
    void queue()
    {
        for (int n = 0; n < kEvents; ++n) {
            Event event("Installation");
            event.setProperty("Phase", Value("Download"));
            event.setProperty("Package name", Value("Bass Station"));
            event.setProperty("Installer size (MB)", Value(std::uint64_t(n)));
            zel::trova::track(std::move(event));
        }
    }

    zel::test::ScopedSystemRoot root;
    zel::devservice::TelemetryService service;
    std::vector<std::string> bodies; // the batches of the last drain
};

Client& client()
{
    static Client instance;
    return instance;
}

void BM_DrainThroughTheClient(benchmark::State& state)
{
    Client& c = client();
    for (auto _ : state) {
        state.PauseTiming();
        c.service.clearUploads();
        c.queue();
        const std::size_t expected = kBatches;
        state.ResumeTiming();
        zel::trova::setSendingEnabled(true);
        if (!c.service.waitForUploads(expected, 60s)) {
            state.SkipWithError("the uploads did not arrive");
            break;
        }
        state.PauseTiming();
        zel::trova::setSendingEnabled(false);
        c.bodies.clear();
        for (const auto& upload : c.service.uploads()) {
            if (upload.decoded.is_array() && upload.decoded.size() == 50)
                c.bodies.push_back(upload.body);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_DrainThroughTheClient)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainPostsOfTheSameBodies(benchmark::State& state)
{
    Client& c = client();
    if (c.bodies.size() != kBatches) {
        state.SkipWithError("run the drain first");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        c.service.clearUploads();
        state.ResumeTiming();
        for (const std::string& body : c.bodies) {
            web::http::client::http_client http(c.service.uploadUrl());
            web::http::http_request request(web::http::methods::POST);
            request.set_body(body, "text/plain; charset=utf-8");
            const web::http::http_response response = http.request(request).get();
            if (response.status_code() / 100 != 2)
                state.SkipWithError("refused");
            response.extract_utf8string(true).get();
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PlainPostsOfTheSameBodies)->Unit(benchmark::kMillisecond)->UseRealTime();

// The endpoint holds its answer: the cancelled upload delivers nothing, so shutdown waits out the
// worker's 10000 ms wait before the batch goes to the cache.
void BM_ShutdownWithAnUploadInFlight(benchmark::State& state)
{
    Client& c = client();
    for (auto _ : state) {
        c.service.setStallTime(30s);
        c.service.setDefaultAnswer(Answer::Stall);
        c.service.clearUploads();
        zel::trova::track(Event("Last"));
        zel::trova::setSendingEnabled(true);
        c.service.waitForUploads(1, 10s);
        const auto started = std::chrono::steady_clock::now();
        zel::trova::shutdown();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
}
BENCHMARK(BM_ShutdownWithAnUploadInFlight)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
