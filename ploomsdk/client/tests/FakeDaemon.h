#pragma once

// fake_ploomd as a child process of the test, with its script and its request log in a folder of
// the test's own.
#include "oslayer/ChildProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"

#include <nlohmann/json.hpp>
#include <zmq.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ploomtest {

using zel::test::waitUntil;

// A loopback endpoint with a port that was free a moment ago.
inline std::string freeLoopbackEndpoint()
{
    zmq::context_t context;
    zmq::socket_t probe(context, ZMQ_ROUTER);
    probe.set(zmq::sockopt::linger, 0);
    probe.bind("tcp://127.0.0.1:*");
    return probe.get(zmq::sockopt::last_endpoint);
}

inline std::vector<nlohmann::json> readJsonLines(const std::string& path)
{
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

class FakeDaemon {
public:
    // Starts the double on a free loopback port with the given replies (see fake_ploomd.cpp).
    explicit FakeDaemon(const nlohmann::json& replies = nlohmann::json::object())
    {
        nlohmann::json script{{"replies", replies}, {"ready_file", m_dir.file("ready")},
            {"log_file", m_dir.file("requests")}, {"idle_exit_ms", 30000}};
        std::ofstream(m_dir.file("script.json")) << script.dump();
        m_child = zel::os::ChildProcess::start(
            zel::os::ChildStart{FAKE_PLOOMD, {"tcp://127.0.0.1:*", m_dir.file("script.json")}});
        if (waitUntil([&] { return std::ifstream(m_dir.file("ready")).good(); })) {
            std::ifstream in(m_dir.file("ready"));
            std::getline(in, m_endpoint);
        }
    }
    ~FakeDaemon() { stop(); }
    FakeDaemon(const FakeDaemon&) = delete;
    FakeDaemon& operator=(const FakeDaemon&) = delete;

    const std::string& endpoint() const { return m_endpoint; }
    std::vector<nlohmann::json> requests() const { return readJsonLines(m_dir.file("requests")); }
    void stop()
    {
        if (m_child.started()) {
            ::kill(m_child.pid(), SIGKILL);
            m_child.wait();
            m_child = zel::os::ChildProcess();
        }
    }

private:
    zel::test::TempDir m_dir{"fake-ploomd"};
    zel::os::ChildProcess m_child;
    std::string m_endpoint;
};

} // namespace ploomtest
