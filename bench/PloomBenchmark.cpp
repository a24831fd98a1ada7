// Round trips of pingDaemon and isLoggedIn through ploom::Application against fake_ploomd (its own
// process), with 1 and 8 concurrent callers. Floors on the same double and the same envelopes:
// plain libzmq with a fresh REQ socket per request through zmq_proxy (inproc ROUTER to tcp DEALER),
// the same hops as the client's router; and one persistent REQ socket per caller straight to it.
#include "ploom/ApplicationImpl.h"

#include "oslayer/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <zmq.h>

#include <chrono>
#include <exception>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using ploom::PloomMessage;

struct Bench {
    Bench()
    {
        nlohmann::json script{{"ready_file", dir.file("ready")}, {"idle_exit_ms", 5000}};
        std::ofstream(dir.file("script.json")) << script.dump();
        daemon = zel::os::ChildProcess::start(
            zel::os::ChildStart{FAKE_PLOOMD, {"tcp://127.0.0.1:*", dir.file("script.json")}});
        for (int i = 0; i < 500 && endpoint.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::getline(std::ifstream(dir.file("ready")), endpoint);
        }
        if (endpoint.empty())
            throw std::runtime_error("fake_ploomd did not start");
        client = std::make_unique<ploom::Application>(
            std::make_unique<ploom::Application::Impl>(endpoint, [] { return std::string(); }));

        // The plain floor's proxy lives as long as the process.
        context = zmq_ctx_new();
        // Closed sockets are reaped in the background; on a busy machine a burst of fresh ones
        // would otherwise reach the default limit of 1023 live sockets.
        zmq_ctx_set(context, ZMQ_MAX_SOCKETS, 16384);
        void* frontEnd = zmq_socket(context, ZMQ_ROUTER);
        void* backEnd = zmq_socket(context, ZMQ_DEALER);
        zmq_bind(frontEnd, "inproc://floor");
        zmq_connect(backEnd, endpoint.c_str());
        std::thread([frontEnd, backEnd] { zmq_proxy(frontEnd, backEnd, nullptr); }).detach();
    }

    zel::test::TempDir dir{"ploom-bench"};
    zel::os::ChildProcess daemon;
    std::string endpoint;
    std::unique_ptr<ploom::Application> client;
    void* context = nullptr;
};

Bench& bench()
{
    static Bench* instance = new Bench; // never torn down: the proxy thread runs to the end
    return *instance;
}

PloomMessage request(bool ping)
{
    PloomMessage message = ploom::createPloomMessage();
    if (ping)
        message.mutable_daemon_ping_request();
    else
        message.mutable_is_logged_in_request();
    return message;
}

// One exchange on a REQ socket with the same encoding and decoding the client does.
bool exchange(void* socket, bool ping)
{
    const std::string wire = request(ping).SerializeAsString();
    if (zmq_send(socket, wire.data(), wire.size(), 0) < 0)
        return false;
    zmq_msg_t reply;
    zmq_msg_init(&reply);
    const bool ok = zmq_msg_recv(&reply, socket, 0) >= 0;
    PloomMessage parsed;
    const bool parsedOk = ok && parsed.ParseFromArray(zmq_msg_data(&reply), static_cast<int>(zmq_msg_size(&reply)));
    zmq_msg_close(&reply);
    return parsedOk;
}

void setLinger(void* socket)
{
    const int zero = 0;
    zmq_setsockopt(socket, ZMQ_LINGER, &zero, sizeof zero);
}

void BM_Application(benchmark::State& state, bool ping)
{
    ploom::Application& client = *bench().client;
    for (auto _ : state) {
        try {
            const bool answer = ping ? client.pingDaemon().future.get() : client.isLoggedIn().future.get();
            benchmark::DoNotOptimize(answer);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            break;
        }
    }
}

void BM_PlainFreshReqThroughProxy(benchmark::State& state, bool ping)
{
    void* context = bench().context;
    for (auto _ : state) {
        void* socket = zmq_socket(context, ZMQ_REQ);
        setLinger(socket);
        zmq_connect(socket, "inproc://floor");
        if (!exchange(socket, ping)) {
            state.SkipWithError(zmq_strerror(zmq_errno()));
            break;
        }
        zmq_close(socket);
    }
}

void BM_PlainPersistentReq(benchmark::State& state, bool ping)
{
    void* context = bench().context;
    void* socket = zmq_socket(context, ZMQ_REQ);
    setLinger(socket);
    zmq_connect(socket, bench().endpoint.c_str());
    for (auto _ : state) {
        if (!exchange(socket, ping)) {
            state.SkipWithError(zmq_strerror(zmq_errno()));
            break;
        }
    }
    zmq_close(socket);
}

} // namespace

BENCHMARK_CAPTURE(BM_Application, pingDaemon, true)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainFreshReqThroughProxy, pingDaemon, true)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainPersistentReq, pingDaemon, true)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_CAPTURE(BM_Application, isLoggedIn, false)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainFreshReqThroughProxy, isLoggedIn, false)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainPersistentReq, isLoggedIn, false)->Threads(1)->Threads(8)->UseRealTime();
