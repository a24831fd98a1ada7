// Owned-products requests through the service client against a plain, reused cpprestsdk client
// on the same development service: N sequential and M concurrent requests per iteration.
#include "devservice/DevService.h"
#include "sdk/Client.h"

#include "velmo/api/product/proto/product_list.pb.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

namespace sdk = zel::cloud::sdk;
using utility::conversions::to_string_t;

constexpr int sequentialRequests = 50;
constexpr int concurrentRequests = 32;

// State shared by the four benchmarks: a running service, a session logged in to it and the plain
// client. The constructor runs in a fixed order, as the settings need the started service's port
// and the login needs the settings.
struct Bench {
    Bench()
        : service(zel::devservice::DevService::Options{ORVANE_DEVSERVICE_DEFAULT_DATA, 0, {}, {}, {}})
    {
        service.start();
        settings.scheme = "http";
        settings.host = "127.0.0.1";
        settings.port = service.port();
        // This client serves the login only. The session is kept as a member and used later with
        // other clients made from the same settings.
        sdk::Client client("orvane-dev-application-token", settings);
        session = client.logIn({"demo@velmora.example", "demo-password"})->result();
        plain = std::make_unique<web::http::client::http_client>(to_string_t(service.baseUrl()));
    }

    // Does by hand what the comparison needs: sends the session's token, asks for protobuf, parses
    // the body and returns the number of products. The continuations capture nothing, so they do
    // not depend on the Bench object.
    pplx::task<std::size_t> plainRequest()
    {
        web::http::http_request request(web::http::methods::GET);
        request.set_request_uri(U("/v1/users/me/products"));
        request.headers().add(U("Authorization"), to_string_t("Bearer " + session.accessToken()));
        request.headers().add(U("Accept"), U("application/x-protobuf"));
        return plain->request(request).then([](web::http::http_response r) { return r.extract_vector(); }).then([](std::vector<unsigned char> body) {
            zel::cloud::api::product::ServerToClient reply;
            reply.ParseFromArray(body.data(), static_cast<int>(body.size()));
            return static_cast<std::size_t>(reply.response_body().products_size());
        });
    }

    // Declared first, so it is destroyed last, after the plain client that talks to it.
    zel::devservice::DevService service;
    sdk::ConnectionSettings settings;
    sdk::Session session;
    std::unique_ptr<web::http::client::http_client> plain;
};

Bench& bench()
{
    // Built on the first call and kept until the program exits, so the service start and the login
    // happen once for all benchmarks.
    static Bench instance;
    return instance;
}

void SdkSequential(benchmark::State& state)
{
    // Made outside the timed loop and reused for every request, as the plain client is.
    sdk::Client client("orvane-dev-application-token", bench().settings);
    for (auto _ : state) {
        for (int i = 0; i < sequentialRequests; ++i)
            benchmark::DoNotOptimize(client.ownedProducts(bench().session)->result().size());
    }
    state.SetItemsProcessed(state.iterations() * sequentialRequests);
}

void PlainSequential(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < sequentialRequests; ++i)
            benchmark::DoNotOptimize(bench().plainRequest().get());
    }
    state.SetItemsProcessed(state.iterations() * sequentialRequests);
}

void SdkConcurrent(benchmark::State& state)
{
    sdk::Client client("orvane-dev-application-token", bench().settings);
    for (auto _ : state) {
        std::vector<std::shared_ptr<sdk::OwnedProductsTaskImpl>> tasks;
        // All 32 requests are started before the first result is awaited; waiting inside this loop
        // would make them sequential. The vector keeps the tasks alive until then.
        for (int i = 0; i < concurrentRequests; ++i)
            tasks.push_back(client.ownedProducts(bench().session));
        for (auto& task : tasks)
            benchmark::DoNotOptimize(task->result().size());
    }
    state.SetItemsProcessed(state.iterations() * concurrentRequests);
}

void PlainConcurrent(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<pplx::task<std::size_t>> tasks;
        for (int i = 0; i < concurrentRequests; ++i)
            tasks.push_back(bench().plainRequest());
        // Results are taken in the order of starting, so an iteration lasts until the slowest
        // request is done.
        for (auto& task : tasks)
            benchmark::DoNotOptimize(task.get());
    }
    state.SetItemsProcessed(state.iterations() * concurrentRequests);
}

} // namespace

// Measured in real time, since much of a request is spent waiting or on other threads, which
// processor time would miss.
BENCHMARK(SdkSequential)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainSequential)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SdkConcurrent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainConcurrent)->Unit(benchmark::kMillisecond)->UseRealTime();
