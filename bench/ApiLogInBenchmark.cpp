// Sign-in through ApiLogIn against the bare service-client sign-in plus one libsecret store of
// the token, and the start-up read (autoLogIn until its request is queued) against one plain
// libsecret look-up; on the development service and a private gnome-keyring.
// Before Qt: its "signals" keyword breaks the GLib headers.
#include <libsecret/secret.h>

#include <QCoreApplication>
#include <QThread>

#include "ApiLogIn.h"
#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "Configuration.h"
#include "devservice/DevService.h"
#include "oslayer/Credentials.h"
#include "sdk/Client.h"
#include "startup/TypeRegistrations.h"
#include "testsupport/PrivateSecretService.h"
#include "testsupport/ScopedSystemRoot.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

namespace client = zel::cloud::client;
namespace sdk = zel::cloud::sdk;
using State = client::LogInModel::AuthenticationState;

// Every benchmark here goes through one shared Bench, which starts the development service, points
// both the ApiLogIn side and the bare client at it, and runs ApiLogIn on a worker thread. The
// benchmark thread calls in and then sleeps until the wanted authentication state is reported.
// Benchmarks that sign in through ApiLogIn also sign out again in each round, because a state left
// over from the last round would end the next wait at once. Measurements use real time, since much
// of the work happens off the calling thread.
const char* const user = "demo@velmora.example";
const char* const password = "demo-password";

// DONT_MATCH_NAME makes look-ups go by the "target" attribute and ignore the schema name, so an
// item stored under another schema can be found too. The entry with a null name ends the attribute
// list.
const SecretSchema* plainSchema()
{
    static const SecretSchema schema = {"com.velmora.BenchCredential", SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}, 0, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Member order matters: the system root and the keyring are built first and destroyed last, around
// everything that may use them.
struct Bench {
    Bench()
        : service(zel::devservice::DevService::Options{ORVANE_DEVSERVICE_DEFAULT_DATA, 0, {}, {}, {}})
    {
        // QCoreApplication keeps referring to argc and argv for its whole life, so they are static
        // rather than locals of the constructor.
        static int argc = 1;
        static char name[] = "apilogin_bench";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
        client::registerMetaTypes();
        service.start();
        settings.scheme = "http";
        settings.host = "127.0.0.1";
        // The port is read only after start(), and both client configurations get the same one.
        settings.port = service.port();
        configuration.setApiScheme("http");
        configuration.setApiHostname("127.0.0.1");
        configuration.setApiPort(static_cast<quint16>(service.port()));
        configuration.setApiAppToken("orvane-dev-application-token");
        api = std::make_unique<client::VelmoApi>(&configuration);
        logIn = std::make_unique<client::ApiLogIn>(*api);
        worker.start();
        logIn->moveToThread(&worker);
        // The direct connection runs the lambda in the thread that emits the signal, without a
        // trip through an event loop. Holding the mutex while notifying keeps the wake-up from
        // falling between a waiter's check of the state and its going to sleep.
        QObject::connect(
            logIn.get(), &client::ILogIn::authenticationStateChanged, logIn.get(),
            [this](State) {
                std::lock_guard<std::mutex> lock(mutex);
                changed.notify_all();
            },
            Qt::DirectConnection);
    }
    ~Bench()
    {
        logIn.reset();
        // A QThread must have finished before it is destroyed, so the event loop is told to quit
        // and the thread is joined here.
        worker.quit();
        worker.wait();
    }

    // Checks the state before sleeping, so a state reached before the call returns at once. There
    // is no time limit; wait only for a state that the preceding call leads to.
    void waitForState(State state)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return logIn->authenticationState() == state; });
    }

    sdk::Client sdkClient() const { return sdk::Client("orvane-dev-application-token", settings); }

    zel::test::ScopedSystemRoot root;
    zel::test::PrivateSecretService keyring;
    std::unique_ptr<QCoreApplication> application;
    zel::devservice::DevService service;
    sdk::ConnectionSettings settings;
    client::Configuration configuration;
    std::unique_ptr<client::VelmoApi> api;
    std::unique_ptr<client::ApiLogIn> logIn;
    QThread worker;
    std::mutex mutex;
    std::condition_variable changed;
};

// Built on first use and kept until exit. The library may run a benchmark function several times
// to settle its iteration count, and the set-up is then paid only once.
Bench& bench()
{
    static Bench instance;
    return instance;
}

void BM_SignIn_ApiLogIn(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        b.logIn->logIn(user, password);
        b.waitForState(client::LogInModel::authenticated);
        // Signing out is not timed, but it must be complete before the next round, or the wait for
        // authenticated could return on the old state.
        state.PauseTiming();
        b.logIn->logOut();
        b.waitForState(client::LogInModel::notAuthenticated);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SignIn_ApiLogIn)->UseRealTime();

void BM_SignIn_SdkAndLibsecretStore(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        const sdk::Session session = b.sdkClient().logIn({user, password})->result();
        const std::string token = session.refreshToken();
        GError* error = nullptr;
        // The item goes under its own target, apart from the "Orvane/API" one used through the
        // credential layer. Storing again with the same attributes updates the item, so the
        // keyring does not grow with the rounds. The last null ends the attribute list.
        secret_password_store_sync(plainSchema(), SECRET_COLLECTION_DEFAULT, "bench", token.c_str(), nullptr, &error,
            "target", "Orvane/Bench", nullptr);
        if (error)
            g_error_free(error);
    }
}
BENCHMARK(BM_SignIn_SdkAndLibsecretStore)->UseRealTime();

void BM_StartUpRead_ApiLogIn(benchmark::State& state)
{
    Bench& b = bench();
    // One token is obtained before the loop and stored again in each round, so autoLogIn has one
    // to read whatever the sign-out before it left behind.
    const std::string token = b.sdkClient().logIn({user, password})->result().refreshToken();
    for (auto _ : state) {
        state.PauseTiming();
        zel::os::writeGenericCredential("Orvane/API", token);
        state.ResumeTiming();
        // Reads the stored token and queues its request.
        b.logIn->autoLogIn();
        // The clock stops as soon as autoLogIn returns; the sign-in it sets off is waited for
        // outside the measured time.
        state.PauseTiming();
        b.waitForState(client::LogInModel::authenticated);
        b.api->impl().logOut();
        b.waitForState(client::LogInModel::notAuthenticated);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpRead_ApiLogIn)->UseRealTime();

void BM_StartUpRead_LibsecretLookup(benchmark::State& state)
{
    Bench& b = bench();
    zel::os::writeGenericCredential("Orvane/API", b.sdkClient().logIn({user, password})->result().refreshToken());
    for (auto _ : state) {
        GError* error = nullptr;
        // A missing item gives null without setting error, and secret_password_free accepts null.
        gchar* secret = secret_password_lookup_sync(plainSchema(), nullptr, &error, "target", "Orvane/API", nullptr);
        benchmark::DoNotOptimize(secret);
        secret_password_free(secret);
        if (error)
            g_error_free(error);
    }
}
BENCHMARK(BM_StartUpRead_LibsecretLookup)->UseRealTime();

} // namespace

namespace {

// The two halves of the sign-in's store on their own: the layer's write against one libsecret store.
void BM_TokenWrite_Layer(benchmark::State& state)
{
    // Called for its side effects: the system root and the private keyring have to be in place
    // before the first write.
    bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(zel::os::writeGenericCredential("Orvane/API", "ref-0123456789abcdef0123456789abcdef"));
}
BENCHMARK(BM_TokenWrite_Layer)->UseRealTime();

void BM_TokenWrite_LibsecretStore(benchmark::State& state)
{
    bench();
    for (auto _ : state) {
        GError* error = nullptr;
        secret_password_store_sync(plainSchema(), SECRET_COLLECTION_DEFAULT, "bench",
            "ref-0123456789abcdef0123456789abcdef", nullptr, &error, "target", "Orvane/Bench", nullptr);
        if (error)
            g_error_free(error);
    }
}
BENCHMARK(BM_TokenWrite_LibsecretStore)->UseRealTime();

} // namespace

namespace {

// The read half of the start-up on its own: the layer's read against the same look-up.
void BM_TokenRead_Layer(benchmark::State& state)
{
    bench();
    zel::os::writeGenericCredential("Orvane/API", "ref-0123456789abcdef0123456789abcdef");
    for (auto _ : state) {
        // Declared inside the loop, so each read fills a fresh string instead of reusing the last
        // one's buffer.
        std::string secret;
        benchmark::DoNotOptimize(zel::os::readGenericCredential("Orvane/API", secret));
    }
}
BENCHMARK(BM_TokenRead_Layer)->UseRealTime();

} // namespace
