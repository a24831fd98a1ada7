#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ZEL::PX3 {

// The engine's network layer: one I/O context run by its own threads, the proxy that connections
// use and the user-agent text they send. One per process.
class Network {
public:
    static Network& instance();

    // Starts `threads` threads (0 counts as 1) running the context: 0, or 1 when it already runs.
    int start(unsigned threads);
    // Releases the context's work, joins the threads and readies the context for another start.
    void stop();
    bool isRunning() const;

    // Replaces both; they take effect for the next connections.
    void setProxy(const std::string& host, int port);
    std::string proxyHost() const;
    int proxyPort() const;
    void setUserAgent(const std::string& text);
    std::string userAgent() const;
    // A PEM file (platform path) of certificates trusted beside the system's CA store (empty: the
    // store alone); the engine reads it from its settings at start.
    void setTrustedCaFile(const std::string& pemFile);
    std::string trustedCaFile() const;

    boost::asio::io_context& context() { return m_context; }

private:
    Network() = default;
    ~Network();

    mutable std::mutex m_mutex;
    std::string m_proxyHost;
    int m_proxyPort = 0;
    std::string m_userAgent;
    std::string m_trustedCaFile;
    boost::asio::io_context m_context;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    std::vector<std::thread> m_threads;
};

} // namespace ZEL::PX3
