// The client's keyword server as the client runs it: a 50 ms work slice every 100 ms on the
// thread's event loop. Measures a sporadic run_keyword ("number_of_available_updates") against a
// call served at once (the plain floor: the same server working continuously), and the calls/s of
// get_keyword_names with the client's full keyword set.
#include "DeploymentOrchestrator.h"
#include "DownloadListModel.h"
#include "LogInViewModel.h"
#include "OVRobotXmlRpcServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zel::cloud::client;
using clock_type = std::chrono::steady_clock;

QCoreApplication& application()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so all
    // three are static like the application itself. The object is built on the first call and
    // shared by every later one.
    static int argc = 1;
    static char name[] = "robot_keywords_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// One keep-alive HTTP connection that posts XML-RPC bodies and reads whole responses.
class Connection {
public:
    explicit Connection(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~Connection() { ::close(m_fd); }
    bool call(const std::string& body)
    {
        const std::string request = "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole benchmark process.
        if (::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return false;
        std::string response;
        char buffer[65536];
        // npos means the header block has not arrived completely yet, so the loop keeps receiving
        // whatever the size so far.
        std::size_t expected = std::string::npos;
        while (expected == std::string::npos || response.size() < expected) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // Zero means the peer closed the connection, a negative value an error; either way the
            // response is incomplete and the call fails.
            if (n <= 0)
                return false;
            response.append(buffer, static_cast<std::size_t>(n));
            const std::size_t headEnd = response.find("\r\n\r\n");
            if (expected == std::string::npos && headEnd != std::string::npos) {
                const std::size_t length = response.find("Content-length: ");
                // The 16 skips the "Content-length: " text, and stoul stops at the line end. With
                // the blank line found at 100 and a length of 250, the response is complete at 100
                // + 4 + 250 = 354 bytes. The search is case-sensitive, so the literal has to match
                // the server's spelling.
                expected = headEnd + 4 + std::stoul(response.substr(length + 16));
            }
        }
        return true;
    }

private:
    int m_fd = -1;
};

std::string runKeyword()
{
    return "<?xml version=\"1.0\"?><methodCall><methodName>run_keyword</methodName><params><param><value>"
           "number_of_available_updates</value></param><param><value><array><data/></array></value></param>"
           "</params></methodCall>";
}

std::string keywordNames()
{
    return "<?xml version=\"1.0\"?><methodCall><methodName>get_keyword_names</methodName><params/></methodCall>";
}

// Deploys nothing: the benchmark never deploys.
class NoOrchestrator : public DeploymentOrchestrator {
public:
    void deploy(zel::commons::DownloadID) override {}
};

struct Keywords {
    DownloadListModel full, updates, installed;
    LogInViewModel login;
    NoOrchestrator orchestrator;
    // Declared last, so it is destroyed before the models and the orchestrator that its keywords
    // were registered with.
    zel::robot::OVRobotXmlRpcServer server;
    Keywords()
    {
        server.registerSessionKeywords(login);
        server.registerProductKeywords(full, updates, installed, orchestrator);
    }
};

// Runs the client-side work on another thread while this thread's event loop drives the server.
template <typename Work>
void serveWhile(Work work)
{
    QEventLoop loop;
    std::atomic<bool> done{false};
    // The client blocks in recv, so it needs its own thread: on this one it would hold up the
    // event loop that has to produce the answer.
    std::thread client([&] {
        work();
        done = true;
    });
    QTimer poll;
    // Polling the flag, rather than having the client call quit, also covers work that finishes
    // before exec() starts, when a quit would be lost.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    // The thread uses this function's locals by reference, so it must end before they go. The join
    // also makes everything the work wrote visible to the caller.
    client.join();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    // Sorts the by-value copy, leaving the caller's order alone. The index is cut to a whole
    // number: for 40 values, p 0.5 gives 19.5 and picks index 19, and p 0.99 gives 38.61 and picks
    // 38, the second largest.
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

// Sporadic calls, at random moments against the 100 ms timer.
void SporadicRunKeyword(benchmark::State& state)
{
    application();
    Keywords keywords;
    keywords.server.start(0);
    // Port 0 leaves the choice of port open, so the real one is asked for after start.
    const int port = keywords.server.port();
    std::vector<double> latencies;
    for (auto _ : state) {
        serveWhile([&] {
            Connection connection(port);
            // The fixed seed repeats the same pauses in every run, which keeps runs comparable.
            std::mt19937 random(42);
            std::uniform_int_distribution<int> pause(20, 180);
            for (int i = 0; i < 40; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
                const auto start = clock_type::now();
                connection.call(runKeyword());
                latencies.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
            }
        });
    }
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
}
// One iteration already holds 40 calls, whose pauses average 100 ms; more would only add seconds.
// The result is in the counters, as the reported time includes the pauses.
BENCHMARK(SporadicRunKeyword)->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor: the same call to a server that works continuously on its own thread.
void ContinuousRunKeyword(benchmark::State& state)
{
    zel::robot::server none; // a bare server with the one keyword
    none.keywordBuilder().setName("number_of_available_updates").setDocumentation("").setFunction({}, [](anyrpc::Value&) {
        return zel::robot::detail::value_ptr(new anyrpc::Value(0));
    });
    none.listen(0);
    std::atomic<bool> stop{false};
    std::thread serving([&] {
        while (!stop)
            none.work(10);
    });
    std::vector<double> latencies;
    {
        // The inner scope closes the connection while the serving thread is still working; only
        // then is that thread told to stop.
        Connection connection(none.port());
        for (auto _ : state) {
            const auto start = clock_type::now();
            connection.call(runKeyword());
            latencies.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
        }
    }
    stop = true;
    serving.join();
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
}
BENCHMARK(ContinuousRunKeyword)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// get_keyword_names with the full set, one client as fast as the duty cycle allows.
void KeywordNamesThroughput(benchmark::State& state)
{
    application();
    Keywords keywords;
    keywords.server.start(0);
    const int port = keywords.server.port();
    int calls = 0;
    double seconds = 0;
    for (auto _ : state) {
        serveWhile([&] {
            Connection connection(port);
            const auto start = clock_type::now();
            const auto end = start + std::chrono::seconds(2);
            while (clock_type::now() < end && connection.call(keywordNames()))
                ++calls;
            // The end is checked only before a call, so the last one can run past two seconds; the
            // rate therefore divides by the time really spent.
            seconds = std::chrono::duration<double>(clock_type::now() - start).count();
        });
    }
    state.counters["calls_per_s"] = calls / seconds;
}
// calls adds up over iterations while seconds is overwritten by each, so the rate holds for
// exactly one iteration.
BENCHMARK(KeywordNamesThroughput)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
