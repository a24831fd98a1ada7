/*
 * Runs a small HTTP server on the loopback interface that hands out a configuration text, records
 * every POST it reads and answers each as its caller has laid down. One thread accepts
 * connections, and each connection gets a thread in serve(), which reads its requests in turn and
 * passes POSTs to answerUpload(). Callers steer these threads through fields guarded by m_mutex
 * and wake them through m_changed. The URLs hold the real port once start() has returned; stop()
 * releases held requests before it joins the threads.
 */
#include "devservice/TelemetryService.h"

#include <gp/Text.h>
#include <oslayer/AsciiText.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace zel::devservice {

namespace {

constexpr std::size_t kLargestRequest = 64 * 1024 * 1024;

// send() may take only part of the bytes, so the loop goes on from `done` until all are handed
// over. MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE would
// end the whole process.
bool sendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Null means that the body lacks the form prefix or that decoding threw. Decoded bytes that are
// not JSON give the library's discarded value instead, because parse() is told not to throw.
nlohmann::json decodeUpload(const std::string& body)
{
    const std::string prefix = "ip=1&data=";
    if (body.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    try {
        const std::vector<std::uint8_t> json = base64Decode(body.substr(prefix.size()));
        return nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

struct TelemetryService::Request {
    std::string method;
    std::string path;
    std::string contentType;
    bool close = false;
    std::string body;
};

TelemetryService::TelemetryService() = default;

TelemetryService::~TelemetryService()
{
    stop();
}

void TelemetryService::start()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("the telemetry service cannot create a socket");
    // The zeroed address has port 0, so the system picks a free one; getsockname() then writes the
    // chosen port back into `address`.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 64) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("the telemetry service cannot listen on 127.0.0.1");
    }
    // Set before the thread starts, since acceptLoop() reads the descriptor without the lock.
    m_listenFd = fd;
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

void TelemetryService::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_listenFd < 0 || m_stopping)
            return;
        // Set under the same lock as the shutdowns: a connection is either in m_openFds by now, or
        // acceptLoop() sees the flag and closes it.
        m_stopping = true;
        for (int fd : m_openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_changed.notify_all();
    ::shutdown(m_listenFd, SHUT_RDWR);
    // Joined first, so that m_connections can no longer grow when it is taken below.
    m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        // Moved out and joined without the lock, because each serve() thread needs the mutex to
        // finish; joining under it would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        connections.swap(m_connections);
    }
    for (std::thread& connection : connections)
        connection.join();
    ::close(m_listenFd);
    m_listenFd = -1;
}

std::string TelemetryService::uploadUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/track";
}

std::string TelemetryService::configurationUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/tracking.cfg";
}

void TelemetryService::setConfiguration(const std::string& body, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_configuration = body;
    m_configurationStatus = status;
}

void TelemetryService::holdConfiguration(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdConfiguration = hold;
    }
    m_changed.notify_all();
}

void TelemetryService::holdUploads(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdUploads = hold;
    }
    m_changed.notify_all();
}

// Lets `count` more uploads pass while the hold is on. The counts add up and are compared with an
// upload's index: after releases of 1 and 2, uploads 0 to 2 are answered and upload 3 waits.
void TelemetryService::releaseUploads(std::size_t count)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released += count;
    }
    m_changed.notify_all();
}

int TelemetryService::configurationRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_configurationRequests;
}

void TelemetryService::planAnswers(const std::vector<Answer>& answers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plan.assign(answers.begin(), answers.end());
}

void TelemetryService::setDefaultAnswer(Answer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultAnswer = answer;
}

void TelemetryService::setStallTime(std::chrono::milliseconds stall)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stallTime = stall;
}

std::vector<TelemetryService::Upload> TelemetryService::uploads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uploads;
}

void TelemetryService::clearUploads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Indexes restart at 0 with the emptied list, so the releases lose as many as there were
    // uploads: 5 released with 3 recorded leaves 2 for the next ones, while 1 released with 3
    // recorded leaves 0 instead of wrapping around.
    m_released = m_released > m_uploads.size() ? m_released - m_uploads.size() : 0;
    m_uploads.clear();
}

// True at once when enough uploads are already recorded, false when `limit` passes first. Held
// uploads count, as they are recorded before they wait.
bool TelemetryService::waitForUploads(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_uploads.size() >= count; });
}

void TelemetryService::acceptLoop()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        m_openFds.push_back(fd);
        m_connections.emplace_back([this, fd] { serve(fd); });
    }
}

// `buffer` belongs to the connection and outlives the call: bytes received past the end of this
// request stay in it and begin the next one. False makes serve() drop the connection.
bool TelemetryService::readRequest(int fd, std::string& buffer, Request& request)
{
    std::size_t headerEnd = std::string::npos;
    char chunk[16384];
    for (;;) {
        headerEnd = buffer.find("\r\n\r\n");
        if (headerEnd != std::string::npos)
            break;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0 || buffer.size() > kLargestRequest)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    const std::string head = buffer.substr(0, headerEnd);
    buffer.erase(0, headerEnd + 4);
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    // "GET /tracking.cfg HTTP/1.1" has its spaces at 3 and 17, so the path is the 13 characters
    // from 4 on.
    const std::size_t space1 = requestLine.find(' ');
    const std::size_t space2 = requestLine.find(' ', space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos)
        return false;
    request.method = requestLine.substr(0, space1);
    request.path = requestLine.substr(space1 + 1, space2 - space1 - 1);
    std::size_t contentLength = 0;
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = zel::os::asciiLower(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (name == "content-length")
            contentLength = static_cast<std::size_t>(std::stoull(value));
        else if (name == "content-type")
            request.contentType = value;
        else if (name == "connection")
            request.close = zel::os::asciiLower(value) == "close";
    }
    if (contentLength > kLargestRequest)
        return false;
    while (buffer.size() < contentLength) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    request.body = buffer.substr(0, contentLength);
    buffer.erase(0, contentLength);
    return true;
}

void TelemetryService::sendResponse(int fd, int status, const std::string& body, const std::string& contentType)
{
    const char* reason = status == 200 ? "OK" : status == 503 ? "Service Unavailable"
                                                              : "Not Found";
    sendAll(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void TelemetryService::answerUpload(int fd, const Request& request, bool& keepOpen)
{
    Upload upload{request.path, request.contentType, request.body, decodeUpload(request.body), Answer::Ok};
    std::chrono::milliseconds stall{0};
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::size_t number = m_uploads.size();
        // The answer recorded here is a placeholder; the one really chosen replaces it after the
        // wait.
        m_uploads.push_back(upload);
        m_changed.notify_all();
        // stop() must also end this wait, or its join would hang. The plan is consulted only
        // afterwards, so answers are dealt out in the order in which uploads get past the hold,
        // not in which they arrived.
        m_changed.wait(lock, [&] { return m_stopping || !m_holdUploads || number < m_released; });
        if (!m_plan.empty()) {
            upload.answer = m_plan.front();
            m_plan.pop_front();
        } else {
            upload.answer = m_defaultAnswer;
        }
        stall = m_stallTime;
        m_uploads[number].answer = upload.answer;
    }
    switch (upload.answer) {
    case Answer::Ok:
        sendResponse(fd, 200, "1", "text/plain");
        return;
    case Answer::Unavailable:
        sendResponse(fd, 503, "unavailable", "text/plain");
        return;
    case Answer::Close:
        keepOpen = false;
        return;
    case Answer::Stall: {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Other notifications do not shorten the stall, as the predicate looks only at m_stopping;
        // afterwards the upload is answered like Ok.
        m_changed.wait_for(lock, stall, [this] { return m_stopping; });
        lock.unlock();
        sendResponse(fd, 200, "1", "text/plain");
        return;
    }
    }
}

void TelemetryService::serve(int fd)
{
    std::string buffer;
    bool keepOpen = true;
    while (keepOpen) {
        Request request;
        if (!readRequest(fd, buffer, request))
            break;
        keepOpen = !request.close;
        if (request.method == "GET" && request.path == "/tracking.cfg") {
            std::string body;
            int status = 404;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Counted before the wait, so a held request already shows in
                // configurationRequests(). Body and status are read after it, so a
                // setConfiguration() made during the hold takes effect.
                ++m_configurationRequests;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_stopping || !m_holdConfiguration; });
                body = m_configuration;
                status = m_configurationStatus;
            }
            m_changed.notify_all();
            sendResponse(fd, status, body, "text/plain");
        } else if (request.method == "POST") {
            answerUpload(fd, request, keepOpen);
        } else {
            sendResponse(fd, 404, "", "text/plain");
        }
    }
    // Held through the close: once closed, the number may be given to a new socket, which stop()
    // must not find under the old entry.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace zel::devservice
