/*
 * Holds the process-wide pool of threads that run one shared io_context, along with the proxy,
 * user agent and CA file settings. start and stop switch the pool on and off and may alternate.
 * One mutex guards the settings and the pool's state, and getters return copies so that no
 * reference outlives the lock.
 */
#include "transfers/Network.h"

namespace ZEL::PX3 {

Network& Network::instance()
{
    static Network network;
    return network;
}

Network::~Network()
{
    stop();
}

int Network::start(unsigned threads)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_work)
        return 1;
    // The work guard keeps run() from returning while nothing is queued; its presence also marks
    // the pool as running.
    m_work.emplace(boost::asio::make_work_guard(m_context));
    for (unsigned i = 0; i < (threads == 0 ? 1 : threads); ++i)
        m_threads.emplace_back([this] { m_context.run(); });
    return 0;
}

void Network::stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_work)
            return;
        m_work.reset();
        // The threads are moved out and joined without the lock, because a handler still running
        // may call a getter that needs it. Calling stop from a pool thread would make that thread
        // join itself.
        threads.swap(m_threads);
    }
    for (auto& thread : threads)
        thread.join();
    // After running out of work the context stays stopped, and run() would return at once in a
    // later start.
    m_context.restart();
}

bool Network::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_work.has_value();
}

void Network::setProxy(const std::string& host, int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_proxyHost = host;
    m_proxyPort = port;
}

std::string Network::proxyHost() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_proxyHost;
}

int Network::proxyPort() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_proxyPort;
}

void Network::setUserAgent(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_userAgent = text;
}

std::string Network::userAgent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userAgent;
}

void Network::setTrustedCaFile(const std::string& pemFile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trustedCaFile = pemFile;
}

std::string Network::trustedCaFile() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_trustedCaFile;
}

} // namespace ZEL::PX3
