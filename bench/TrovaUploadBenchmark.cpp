// The telemetry client's sending passes: 10,000 queued events drained to the development telemetry
// service (one alias, then 200 batches of 50), against 200 sequential posts of the same bodies from
// a plain cpprestsdk loop, which like the client makes an HTTP client per request; and against the
// honest floor, which does per pass what a pass must: reload the stored configuration through the
// registry, build the batch's JSON with nlohmann-json (the token into each event), dump it, encode
// it in Base64 and post it. Last, one shutdown while an upload is in flight, with the production
// timings.
#include "devservice/TelemetryService.h"
#include "trova/Trova.h"
#include "trova/internal/StartOptions.h"

#include <gp/RegistryKey.h>
#include <testsupport/ScopedSystemRoot.h>

#include <benchmark/benchmark.h>
#include <cpprest/http_client.h>

#include <openssl/evp.h>

#include <chrono>
#include <sstream>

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
    std::vector<nlohmann::json> events; // their events as queued, without the token
    std::string token;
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
        c.events.clear();
        for (const auto& upload : c.service.uploads()) {
            if (upload.decoded.is_array() && upload.decoded.size() == 50) {
                c.bodies.push_back(upload.body);
                for (nlohmann::json event : upload.decoded) {
                    c.token = event["properties"].value("token", std::string());
                    event["properties"].erase("token");
                    c.events.push_back(std::move(event));
                }
            }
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

std::string plainBase64(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(std::size_t(n));
    return out;
}

void BM_PlainDrainOfTheSameEvents(benchmark::State& state)
{
    Client& c = client();
    if (c.events.size() != std::size_t(kEvents)) {
        state.SkipWithError("run the drain first");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        c.service.clearUploads();
        std::vector<nlohmann::json> queued = c.events; // the queue the drain takes its batches from
        state.ResumeTiming();
        for (std::size_t start = 0; start < queued.size(); start += 50) {
            // The configuration as stored, read afresh.
            ZEL::GP::RegistryKey key;
            std::string stored;
            if (!ZEL::GP::openMakerRegistryKey(key, "Orvane", ZEL::GP::RegistryKey::UserHive | ZEL::GP::RegistryKey::Read)
                || !key.readString("trova-configuration", stored)) {
                state.SkipWithError("no stored configuration");
                return;
            }
            std::istringstream fields(stored);
            std::string version, url;
            fields >> version >> url;
            nlohmann::json array = nlohmann::json::array();
            for (std::size_t i = start; i < start + 50; ++i) {
                queued[i]["properties"]["token"] = c.token;
                array.push_back(std::move(queued[i]));
            }
            const std::string body = "ip=1&data=" + plainBase64(array.dump());
            web::http::client::http_client http(url);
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
BENCHMARK(BM_PlainDrainOfTheSameEvents)->Unit(benchmark::kMillisecond)->UseRealTime();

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
