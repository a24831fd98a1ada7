// The test server's XML-RPC library against Python's SimpleXMLRPCServer (plain and threading),
// the same methods on 127.0.0.1, driven by 1 to 8 Python client processes with keep-alive.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Each benchmark starts a server as a child process, takes its address from the first line it
// prints, then starts Python clients against that address. The clients do the timing: each reports
// a count, a start and an end time, then its latencies, and the benchmark reads these through a
// pipe and hands the resulting span to the library as manual time. The Server object lives as long
// as the benchmark function, so its process outlasts the clients.
extern char** environ;

namespace {

struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Starts args[0], looked up on PATH, with its standard output on a pipe whose read end comes back
// as out. The caller owns the result: it has to close out and reap pid.
Child spawn(const std::vector<std::string>& args)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Child child;
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or reading to end of file would never finish. Doing it
    // before the next spawn also keeps later children from inheriting it.
    close(pipeFds[1]);
    child.out = fdopen(pipeFds[0], "r");
    return child;
}

std::string readLine(FILE* in)
{
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF && c != '\n';)
        line += static_cast<char>(c);
    return line;
}

struct Server {
    Child child;
    std::string url;
    explicit Server(const std::vector<std::string>& args)
        : child(spawn(args))
    {
        // Blocks until the server has printed its first line. The address is what follows the
        // first space, so "ready host:8000" gives "host:8000"; without a space, npos + 1 wraps to
        // 0 and the whole line is taken.
        const std::string line = readLine(child.out);
        url = "http://" + line.substr(line.find(' ') + 1) + "/RPC2";
    }
    ~Server()
    {
        kill(child.pid, SIGTERM);
        waitpid(child.pid, nullptr, 0);
        // Closed after the wait, so the server can still print while it shuts down without hitting
        // a closed pipe.
        std::fclose(child.out);
    }
};

std::vector<std::string> serverCommand(int kind, int names)
{
    if (kind == 0)
        return {ANYRPC_TEST_SERVER, "--names", std::to_string(names)};
    if (kind == 1)
        return {ANYRPC_TEST_SERVER, "--names", std::to_string(names), "--duty"};
    std::vector<std::string> python{"python3", BENCH_DIR "/anyrpc/python_server.py", "--names", std::to_string(names)};
    if (kind == 3)
        python.push_back("--threading");
    return python;
}

const char* const kindNames[] = {"anyrpc", "anyrpc_duty", "python", "python_threading"};
// Indexed by the call argument. Entries 0 and 1 name the same method; those calls differ in how
// many names the server is started with, 20 or 2000.
const char* const methods[] = {"get_keyword_names", "get_keyword_names", "run_keyword", "get_keyword_documentation"};

// args: server kind, call (0: 20 names, 1: 2000 names, 2: run_keyword, 3: documentation), clients
void ServerLoad(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int call = static_cast<int>(state.range(1));
    const int clients = static_cast<int>(state.range(2));
    // 40 such calls wait 4 s at most, where 2000 could wait 200 s.
    const int calls = kind == 1 ? 40 : 2000; // a duty-cycled call waits up to 100 ms
    Server server(serverCommand(kind, call == 1 ? 2000 : 20));
    std::vector<long> latencies;
    double callsPerSecond = 0;
    for (auto _ : state) {
        std::vector<Child> children;
        for (int i = 0; i < clients; ++i)
            children.push_back(spawn({"python3", BENCH_DIR "/anyrpc/load_client.py", server.url, methods[call],
                std::to_string(calls), kind == 1 ? "0.137" : "0"}));
        // These start values let the first report replace both. If no client reports, last stays
        // below first, and span and rate come out as 0.
        double first = 1e300, last = 0;
        for (Child& child : children) {
            int count = 0;
            double start = 0, end = 0;
            if (std::fscanf(child.out, "%d %lf %lf", &count, &start, &end) == 3) {
                first = std::min(first, start);
                last = std::max(last, end);
                // Output is read to its end before waitpid, since a client blocked on a full pipe
                // would never exit.
                for (long us; std::fscanf(child.out, "%ld", &us) == 1;)
                    latencies.push_back(us);
            }
            std::fclose(child.out);
            waitpid(child.pid, nullptr, 0);
        }
        const double span = last > first ? last - first : 0;
        state.SetIterationTime(span);
        // With 4 clients of 2000 calls each over 2 s this gives 4000 calls per second.
        callsPerSecond = span > 0 ? clients * calls / span : 0;
    }
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
        // Picks an element of the sorted list, rounding the index down: for 2000 samples p99 is
        // element 1979 (0.99 * 1999 = 1979.01). The division turns microseconds into milliseconds.
        return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(p * (latencies.size() - 1))] / 1000.0;
    };
    state.counters["calls_per_s"] = callsPerSecond;
    state.counters["p50_ms"] = percentile(0.5);
    state.counters["p99_ms"] = percentile(0.99);
    state.SetLabel(std::string(kindNames[kind]) + " " + methods[call] + (call == 1 ? " 2000 names" : ""));
}

// One ~200 KB response (get_keyword_names with 9000 names) from each server, one client.
void LargeResponse(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    Server server(serverCommand(kind, 9000));
    std::vector<long> latencies;
    for (auto _ : state) {
        Child child = spawn({"python3", BENCH_DIR "/anyrpc/load_client.py", server.url, "get_keyword_names", "20"});
        int count = 0;
        double start = 0, end = 0;
        if (std::fscanf(child.out, "%d %lf %lf", &count, &start, &end) == 3)
            for (long us; std::fscanf(child.out, "%ld", &us) == 1;)
                latencies.push_back(us);
        std::fclose(child.out);
        waitpid(child.pid, nullptr, 0);
        state.SetIterationTime(end - start);
    }
    std::sort(latencies.begin(), latencies.end());
    // The upper median: 20 samples give element 10, the eleventh smallest.
    state.counters["p50_ms"] = latencies.empty() ? 0 : latencies[latencies.size() / 2] / 1000.0;
    state.SetLabel(kindNames[kind]);
}

} // namespace

BENCHMARK(ServerLoad)
    ->ArgsProduct({{0, 2, 3}, {0, 1, 2, 3}, {1, 2, 4, 8}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Kind 1 is left out of the product above and run for one combination only, run_keyword with a
// single client.
BENCHMARK(ServerLoad)->ArgsProduct({{1}, {2}, {1}})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LargeResponse)->DenseRange(0, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
