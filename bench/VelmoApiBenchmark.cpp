// The service facade against the bare service-client call on the same development service: the
// sign-in round trip (result received on a worker thread) and owned-products requests, 50 in
// sequence and 32 at once.
#include <QCoreApplication>
#include <QThread>

#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "Configuration.h"
#include "devservice/DevService.h"
#include "sdk/Client.h"
#include "startup/TypeRegistrations.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

namespace client = zel::cloud::client;
namespace sdk = zel::cloud::sdk;

// An iteration covers the whole group, so a reported time is for 50 requests, or for 32, and not
// for one.
constexpr int sequentialRequests = 50;
constexpr int concurrentRequests = 32;
const char* const user = "demo@velmora.example";
const char* const password = "demo-password";

// Counts the facade's answers where the client's domain objects get them: on the worker thread.
class Answers {
public:
    void add()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    // Uses up the answers it waited for and leaves any surplus to the next call: with 3 counted,
    // waitFor(2) returns at once and leaves 1. There is no time limit, so every request started
    // must bring a result signal.
    void waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_count >= count; });
        m_count -= count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// One service, one signed-in facade and one session for the bare client, shared by all benchmarks.
// Members are destroyed in reverse order, so api goes before the configuration it points to, and
// the application goes last.
struct Bench {
    Bench()
        : service(zel::devservice::DevService::Options{ORVANE_DEVSERVICE_DEFAULT_DATA, 0, {}, {}, {}})
    {
        // Static because QCoreApplication keeps referring to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "velmo_api_bench";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
        // Results cross to the worker thread in queued signals, which need their argument types
        // registered.
        client::registerMetaTypes();
        service.start();
        // The address is given twice, here for the bare client and below for the facade. Both must
        // name the same service for the comparison to hold. The port is read only after start().
        settings.scheme = "http";
        settings.host = "127.0.0.1";
        settings.port = service.port();
        configuration.setApiScheme("http");
        configuration.setApiHostname("127.0.0.1");
        configuration.setApiPort(static_cast<quint16>(service.port()));
        configuration.setApiAppToken("orvane-dev-application-token");
        api = std::make_unique<client::VelmoApi>(&configuration);
        worker.start();
        // Living on the worker, receiver has its slots run by that thread's event loop. The
        // benchmark's thread can therefore block in waitFor without running a loop of its own.
        receiver.moveToThread(&worker);
        QObject::connect(api.get(), &client::VelmoApi::loginResult, &receiver, [this] { logIns.add(); });
        QObject::connect(api.get(), &client::VelmoApi::ownedProductsRetrievalResult, &receiver,
            [this](const std::vector<sdk::OwnedProduct>&) { owned.add(); });
        // The facade signs in before any products are requested. Waiting here also uses up the
        // answer, so the first benchmark starts from a count of zero.
        api->impl().startLogIn(user, password);
        logIns.waitFor(1);
        session = sdkClient().logIn({user, password})->result();
    }
    ~Bench()
    {
        // The thread must have ended before receiver, the counters and the QThread itself are
        // destroyed.
        worker.quit();
        worker.wait();
    }

    // Makes a new client on each call, so the bare variants include that cost in their times.
    sdk::Client sdkClient() const { return sdk::Client("orvane-dev-application-token", settings); }

    std::unique_ptr<QCoreApplication> application;
    zel::devservice::DevService service;
    sdk::ConnectionSettings settings;
    sdk::Session session;
    client::Configuration configuration;
    std::unique_ptr<client::VelmoApi> api;
    QThread worker;
    QObject receiver;
    Answers logIns;
    Answers owned;
};

Bench& bench()
{
    static Bench instance;
    return instance;
}

void BM_SignIn_Facade(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        b.api->impl().startLogIn(user, password);
        b.logIns.waitFor(1);
    }
}
// Real time, because the calling thread mostly sleeps while the answer is on its way.
BENCHMARK(BM_SignIn_Facade)->UseRealTime();

void BM_SignIn_Sdk(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.sdkClient().logIn({user, password})->result());
}
BENCHMARK(BM_SignIn_Sdk)->UseRealTime();

void BM_OwnedProductsSequential_Facade(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        for (int i = 0; i < sequentialRequests; ++i) {
            b.api->impl().startOwnedProductsRetrieval();
            // Waiting inside the loop keeps a single request in flight.
            b.owned.waitFor(1);
        }
    }
}
BENCHMARK(BM_OwnedProductsSequential_Facade)->UseRealTime();

void BM_OwnedProductsSequential_Sdk(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        for (int i = 0; i < sequentialRequests; ++i)
            benchmark::DoNotOptimize(b.sdkClient().ownedProducts(b.session)->result());
    }
}
BENCHMARK(BM_OwnedProductsSequential_Sdk)->UseRealTime();

void BM_OwnedProductsConcurrent_Facade(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        for (int i = 0; i < concurrentRequests; ++i)
            b.api->impl().startOwnedProductsRetrieval();
        // All 32 are started before this wait. Answers are only counted, so their order does not
        // matter.
        b.owned.waitFor(concurrentRequests);
    }
}
BENCHMARK(BM_OwnedProductsConcurrent_Facade)->UseRealTime();

void BM_OwnedProductsConcurrent_Sdk(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        std::vector<std::shared_ptr<sdk::OwnedProductsTaskImpl>> tasks;
        // Starts every task before asking for a result; calling result() here would run them one
        // after another. The client is a temporary, and the vector keeps the tasks.
        for (int i = 0; i < concurrentRequests; ++i)
            tasks.push_back(b.sdkClient().ownedProducts(b.session));
        for (auto& task : tasks)
            benchmark::DoNotOptimize(task->result());
    }
}
BENCHMARK(BM_OwnedProductsConcurrent_Sdk)->UseRealTime();

} // namespace
