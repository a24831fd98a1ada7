/*
 * Serves the files below a root folder over HTTP or HTTPS on the loopback address, with switches
 * that throttle, cut off, corrupt or refuse answers on purpose. One thread accepts, and each
 * connection gets a thread of its own in serve(), which loops over the requests of a kept-alive
 * connection. The switches, the request log and the connection list are shared through Impl under
 * one mutex; serve() copies the switches for each request and does its network work without the
 * lock. stop() wakes blocked threads by shutting their sockets down, then joins them.
 */
#include "devservice/FileServer.h"

#include "FileRequest.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <list>
#include <stdexcept>
#include <thread>

namespace zel::devservice {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Shared by the connection list and the serving thread. tls refers to socket, so socket is
// declared first and destroyed last.
struct FileServer::Connection {
    explicit Connection(asio::io_context& io)
        : socket(io) {}
    tcp::socket socket;
    std::unique_ptr<asio::ssl::stream<tcp::socket&>> tls;
    // Set under the server's lock once the socket is closed, so that stop() never touches a
    // descriptor number the system may have handed out again.
    bool closed = false;

    // Sends the whole buffer or throws; the throw is what ends serve() when the peer is gone.
    template <typename Buffers>
    void write(const Buffers& buffers)
    {
        if (tls)
            asio::write(*tls, buffers);
        else
            asio::write(socket, buffers);
    }
    // Returns the length up to and including the delimiter. The buffer may already hold bytes
    // beyond it, which belong to the next request.
    std::size_t readUntil(asio::streambuf& buffer, const std::string& delimiter)
    {
        return tls ? asio::read_until(*tls, buffer, delimiter) : asio::read_until(socket, buffer, delimiter);
    }
    // Wakes a thread blocked in a read or write on this connection.
    void shutdown() { ::shutdown(socket.native_handle(), SHUT_RDWR); }
};

class FileServer::Impl {
public:
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::unique_ptr<asio::ssl::context> tls;
    std::thread acceptThread;

    // Guards the fields below and the closed flag of each connection.
    mutable std::mutex mutex;
    bool stopping = false;
    // Each connection with its thread. An entry is destroyed only after the thread was joined,
    // since destroying a joinable std::thread ends the process.
    std::list<std::pair<std::shared_ptr<Connection>, std::thread>> connections;
    std::vector<Request> log;
    std::uint64_t rate = 0;
    // Body bytes to send before hanging up; cleared by the first answer that takes it unless
    // dropAlways is set.
    std::optional<std::uint64_t> dropLimit;
    bool dropAlways = false;
    // Counted from the start of the file, not of the answer.
    std::optional<std::uint64_t> corruptOffset;
    // Compared with the decoded target; empty stands for every file.
    std::string corruptPath;
    std::string logFile;
    // 0 for none.
    int forcedStatus = 0;
    bool ignoreRanges = false;
};

FileServer::FileServer(Options options)
    : m_options(std::move(options))
    , m_impl(std::make_unique<Impl>()) {}

FileServer::~FileServer()
{
    stop();
}

// HTTPS needs both the certificate and the key file; with either name empty the server speaks
// plain HTTP. Throws std::runtime_error when the certificate cannot be loaded or the port cannot
// be taken.
void FileServer::start()
{
    if (!m_options.certificateFile.empty() && !m_options.privateKeyFile.empty()) {
        m_impl->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        m_impl->tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2
            | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1
            | asio::ssl::context::no_tlsv1_1);
        try {
            m_impl->tls->use_certificate_chain_file(m_options.certificateFile);
            m_impl->tls->use_private_key_file(m_options.privateKeyFile, asio::ssl::context::pem);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("cannot load the file server's certificate: ") + e.what());
        }
    }
    boost::system::error_code error;
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(m_options.port));
    // Each step runs only if the one before succeeded, so error still holds the first failure when
    // the message is built.
    m_impl->acceptor.open(endpoint.protocol(), error);
    if (!error)
        m_impl->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error)
        m_impl->acceptor.bind(endpoint, error);
    if (!error)
        m_impl->acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error)
        throw std::runtime_error("the file server cannot listen on port " + std::to_string(m_options.port) + ": "
            + error.message());
    // With port 0 the system picks a free one, so the real number is read back for baseUrl().
    m_port = m_impl->acceptor.local_endpoint().port();
    m_impl->acceptThread = std::thread([this] { acceptLoop(); });
}

// Does nothing when the server was never started or is already stopping.
void FileServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        if (m_impl->stopping || !m_impl->acceptThread.joinable())
            return;
        // Set under the lock before the acceptor is woken, so the accept loop finds it set and
        // adds no further connection.
        m_impl->stopping = true;
        ::shutdown(m_impl->acceptor.native_handle(), SHUT_RDWR);
        for (auto& entry : m_impl->connections)
            if (!entry.first->closed)
                entry.first->shutdown();
    }
    // Joined first: once the accept thread has ended, nothing adds to the list any more.
    m_impl->acceptThread.join();
    std::list<std::pair<std::shared_ptr<Connection>, std::thread>> connections;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // The list is moved out so that the joins run without the lock; a serving thread needs
        // that lock to mark its connection closed, and joining under it would deadlock.
        connections.swap(m_impl->connections);
    }
    for (auto& entry : connections)
        entry.second.join();
    boost::system::error_code ignored;
    m_impl->acceptor.close(ignored);
}

std::string FileServer::baseUrl() const
{
    return std::string(m_impl->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

std::string FileServer::urlOf(const std::string& relativePath) const
{
    return baseUrl() + "/" + relativePath;
}

// 0 turns the limit off. An answer under way keeps the rate it began with.
void FileServer::setRateLimit(std::uint64_t bytesPerSecond)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->rate = bytesPerSecond;
}

// Counts body bytes, not the head. Without always, only the next GET answer that has a body is
// cut; nullopt turns cutting off.
void FileServer::dropAfter(std::optional<std::uint64_t> bytes, bool always)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->dropLimit = bytes;
    m_impl->dropAlways = always;
}

void FileServer::corruptByteAt(std::optional<std::uint64_t> offset, const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->corruptOffset = offset;
    // Targets start with a slash, so "a/b.bin" is stored as "/a/b.bin"; an empty path stays empty.
    m_impl->corruptPath = path.empty() || path[0] == '/' ? path : "/" + path;
}

void FileServer::logRequestsTo(const std::string& hostFile)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->logFile = hostFile;
}

void FileServer::forceStatus(int status)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->forcedStatus = status;
}

// A refused range is answered with status 200 and the whole file, not with an error.
void FileServer::refuseRanges(bool refuse)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->ignoreRanges = refuse;
}

// Returns a copy, so the caller can walk it while serving threads go on appending.
std::vector<FileServer::Request> FileServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->log;
}

void FileServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->log.clear();
}

void FileServer::acceptLoop()
{
    for (;;) {
        auto connection = std::make_shared<Connection>(m_impl->io);
        boost::system::error_code error;
        m_impl->acceptor.accept(connection->socket, error);
        // Taken only after the blocking accept. A connection that arrives during stop() is thus
        // either in the list stop() walks or turned away by this check.
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        if (m_impl->stopping)
            return;
        if (error) {
            // These two mean the listening socket itself is unusable, so trying again would spin;
            // after other errors the loop goes on.
            if (error == asio::error::invalid_argument || error == asio::error::bad_descriptor)
                return;
            continue;
        }
        connection->socket.set_option(tcp::no_delay(true), error);
        // Connections that have ended give their threads back, so that many short requests do
        // not pile up threads until stop.
        for (auto it = m_impl->connections.begin(); it != m_impl->connections.end();) {
            // serve() sets closed as its last act under this same lock, so a thread seen as closed
            // no longer needs it and the join is short.
            if (it->first->closed) {
                it->second.join();
                it = m_impl->connections.erase(it);
            } else
                ++it;
        }
        m_impl->connections.emplace_back(connection, std::thread([this, connection] { serve(connection); }));
    }
}

namespace {

// Closes the file descriptor when the answer is done.
struct OpenFile {
    int fd = -1;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// Runs on the connection's own thread. The breaks in the loop and the exceptions caught below it
// both lead to the closing steps at the end.
void FileServer::serve(std::shared_ptr<Connection> connection)
{
    try {
        if (m_impl->tls) {
            connection->tls = std::make_unique<asio::ssl::stream<tcp::socket&>>(connection->socket, *m_impl->tls);
            // Done on this thread, so a slow handshake does not hold up the accept loop.
            connection->tls->handshake(asio::ssl::stream_base::server);
        }
        // Caps a request head at 64 KiB: without a blank line by then the read fails and the
        // connection ends. It lives outside the loop because it may already hold the start of the
        // next request.
        asio::streambuf incoming(64 * 1024);
        std::vector<char> block(1 << 20);
        for (;;) {
            const std::size_t headLength = connection->readUntil(incoming, "\r\n\r\n");
            std::string head(asio::buffers_begin(incoming.data()), asio::buffers_begin(incoming.data()) + headLength);
            incoming.consume(headLength);
            const ParsedRequest request = parseRequest(head);

            Request entry{request.method, request.target, request.range ? std::optional(request.range->first) : std::nullopt, 0,
                request.rangeHeader};
            int forced = 0;
            bool ignoreRanges = false;
            std::uint64_t rate = 0;
            std::optional<std::uint64_t> drop;
            std::optional<std::uint64_t> corrupt;
            {
                std::lock_guard<std::mutex> lock(m_impl->mutex);
                forced = m_impl->forcedStatus;
                ignoreRanges = m_impl->ignoreRanges;
                rate = m_impl->rate;
                if (m_impl->corruptPath.empty() || m_impl->corruptPath == request.target)
                    corrupt = m_impl->corruptOffset;
            }

            OpenFile file;
            FileAnswer answer;
            // The order decides: an unreadable head gives 400 even under a forced status, and a
            // forced status goes before the method and file checks. In these cases length stays 0,
            // so no body follows.
            if (!request.valid)
                answer.status = 400;
            else if (forced != 0)
                answer.status = forced;
            else if (request.method != "GET" && request.method != "HEAD")
                answer.status = 405;
            else {
                const std::optional<std::string> path = resolveBelow(m_options.root, request.target);
                struct stat info {};
                if (path)
                    file.fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
                // The size comes from the open descriptor, not from the path, so it belongs to the
                // very file that is read below. Directories and other special files count as not
                // found.
                if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
                    answer.status = 404;
                else
                    answer = answerFor(request, static_cast<std::uint64_t>(info.st_size), info.st_mtim, ignoreRanges);
            }
            entry.status = answer.status;
            // Taken here and not with the other switches, so that a HEAD, an error or an empty
            // file does not use up a one-time drop. Reading and clearing under one lock gives it
            // to a single answer.
            if (answer.length > 0 && request.method == "GET") {
                std::lock_guard<std::mutex> lock(m_impl->mutex);
                drop = m_impl->dropLimit;
                if (!m_impl->dropAlways)
                    m_impl->dropLimit.reset();
            }
            {
                // Logged before anything is sent, so a client that has its answer can already find
                // the request in the log. The lock also keeps lines from different threads apart.
                std::lock_guard<std::mutex> lock(m_impl->mutex);
                m_impl->log.push_back(entry);
                if (!m_impl->logFile.empty()) {
                    std::ofstream log(m_impl->logFile, std::ios::app);
                    log << entry.method << ' ' << entry.path << ' ' << entry.status
                        << (entry.range.empty() ? "" : " ") << entry.range << '\n';
                }
            }
            // Content-Length states the full length even when a drop will cut the body, which lets
            // the client notice the loss.
            connection->write(asio::buffer(answer.head(request.keepAlive)));
            if (request.method != "GET" || answer.length == 0) {
                if (!request.keepAlive)
                    break;
                continue;
            }

            const auto started = std::chrono::steady_clock::now();
            // With a drop at 300, a 1000-byte answer stops after 300 bytes; a drop beyond the
            // length cuts nothing.
            const std::uint64_t limit = drop ? std::min(*drop, answer.length) : answer.length;
            // About a fiftieth of a second's worth per block keeps the flow even: 1,000,000 bytes
            // per second gives blocks of 20,000. The lower bound of 1 keeps very small rates
            // moving, the upper one is the buffer.
            const std::size_t blockSize = rate ? static_cast<std::size_t>(std::clamp<std::uint64_t>(rate / 50, 1, block.size()))
                                               : block.size();
            std::uint64_t sent = 0;
            while (sent < limit) {
                const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, limit - sent));
                const ssize_t got = ::pread(file.fd, block.data(), want, static_cast<off_t>(answer.first + sent));
                // Zero means the file became shorter after its size was taken; the promised length
                // can no longer be met, so the connection is broken off.
                if (got <= 0)
                    throw std::runtime_error("short read");
                const std::uint64_t at = answer.first + sent;
                // Only the block that holds the offset is touched: for offset 5000 and a 4096-byte
                // block read at 4096, index 904 is flipped. A range answer that covers the offset
                // is corrupted too.
                if (corrupt && *corrupt >= at && *corrupt < at + static_cast<std::uint64_t>(got))
                    block[static_cast<std::size_t>(*corrupt - at)] ^= static_cast<char>(0xff);
                connection->write(asio::buffer(block.data(), static_cast<std::size_t>(got)));
                sent += static_cast<std::uint64_t>(got);
                if (rate) {
                    // Measured from the start of the answer, not from the last block, so time lost
                    // in slow writes is made up: at 1,000,000 bytes per second, 500,000 bytes are
                    // due after 0.5 s.
                    const auto due = started + std::chrono::microseconds(sent * 1000000 / rate);
                    std::this_thread::sleep_until(due);
                }
            }
            // After a cut body the client still expects the rest and would take another head for
            // file content, so the connection has to close.
            if (sent < answer.length || !request.keepAlive)
                break;
        }
    } catch (const std::exception&) {
        // The peer went away or sent something unreadable: this connection ends here.
    }
    // Closing and marking happen under one lock, so stop() sees the connection either still open
    // or already marked.
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    boost::system::error_code ignored;
    connection->shutdown();
    connection->socket.close(ignored);
    connection->closed = true;
}

} // namespace zel::devservice
