#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zel::devservice {

/// The development service's file server: serves the files below one host folder (nothing above
/// it) over plain HTTP or HTTPS on 127.0.0.1 only, at "<baseUrl>/<relative path>". GET with one
/// `Range` (206, 416), `ETag`, `Last-Modified` and `If-Range`; bodies are streamed from disk.
/// The control operations shape what the next answers look like, so that tests can lose
/// connections, slow bodies down or corrupt them; they are safe to call from any thread.
class FileServer {
public:
    struct Options {
        std::string root;
        /// 0 picks a free port; read it back with port().
        int port = 0;
        /// PEM files; both set serves HTTPS.
        std::string certificateFile;
        std::string privateKeyFile;
    };

    /// One answered request as the log keeps it.
    struct Request {
        std::string method;
        std::string path;
        /// The first byte asked by a `Range` header, whether or not it was honoured.
        std::optional<std::uint64_t> rangeStart;
        int status = 0;
        /// The `Range` header as sent; empty when there was none.
        std::string range = {};
    };

    explicit FileServer(Options options);
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    /// Starts listening; throws std::runtime_error when the port cannot be bound or the
    /// certificate not loaded.
    void start();
    /// Closes the listener and every open connection, and joins the server's threads.
    void stop();
    int port() const { return m_port; }
    /// http(s)://127.0.0.1:port
    std::string baseUrl() const;
    /// The address of a file below the root ("a/b.zip").
    std::string urlOf(const std::string& relativePath) const;

    // Control interface.
    /// Bytes per second for each body; 0 lifts the limit.
    void setRateLimit(std::uint64_t bytesPerSecond);
    /// Closes the connection after `bytes` body bytes of the next answer (once) or of every answer
    /// (always); nullopt lifts it.
    void dropAfter(std::optional<std::uint64_t> bytes, bool always = false);
    /// Sends the byte at this file offset with its bits inverted, in every answer covering it; with
    /// a path ("a/b.zip") only in the answers of that file.
    void corruptByteAt(std::optional<std::uint64_t> offset, const std::string& path = {});
    /// Answers every request with this status and an empty body; 0 lifts it.
    void forceStatus(int status);
    /// Ignores `Range` headers and answers the whole file.
    void refuseRanges(bool refuse);
    std::vector<Request> requests() const;
    /// Also appends every answered request to this host file, one line each: method, path, status
    /// and the `Range` header when one was sent ("GET /a/b.zip 206 bytes=100-"), so that a test
    /// driving the service from another process can read what was asked; empty stops it.
    void logRequestsTo(const std::string& hostFile);
    void clearRequests();

private:
    class Impl;
    struct Connection;
    void serve(std::shared_ptr<Connection> connection);
    void acceptLoop();

    Options m_options;
    int m_port = 0;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zel::devservice
