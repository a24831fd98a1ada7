// The engine's HTTP client over hostile answers. A server of the target's own on 127.0.0.1 serves
// the input as its answer to every request; the client reaches it as its proxy, so that redirects to
// any host come back to it too and no traffic ever leaves this machine. A download that succeeds has
// a 2xx status and, with a Content-Length, exactly that many body bytes; redirects stop at ten; the
// address's credentials never go to another host after a redirect.
#include "FuzzSupport.h"

#include <transfers/HTTPClient2.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using ZEL::PX3::HTTPClient2;

namespace {

class AnswerServer {
public:
    AnswerServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        fuzz::check(m_listener >= 0, "no socket for the answer server");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        fuzz::check(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                        && ::listen(m_listener, 16) == 0,
                    "the answer server cannot listen on 127.0.0.1");
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~AnswerServer()
    {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }

    int port() const { return m_port; }

    void setAnswer(std::string answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = std::move(answer);
        m_heads.clear();
    }

    std::vector<std::string> heads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_heads;
    }

private:
    void serve()
    {
        while (!m_stopping) {
            const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) {
                if (m_stopping)
                    return;
                continue;
            }
            timeval limit{5, 0};
            ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ::setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            answer(peer);
            ::close(peer);
        }
    }

    void answer(int peer)
    {
        // The request head first, so that closing never resets a connection with unread bytes.
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        std::string answer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_heads.push_back(head);
            answer = m_answer;
        }
        std::size_t sent = 0;
        while (sent < answer.size()) {
            const ssize_t put = ::send(peer, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                return;
            sent += static_cast<std::size_t>(put);
        }
        ::shutdown(peer, SHUT_WR);
        // Until the client is done with the answer (or starts TLS over it, and gives up).
        while (::recv(peer, buffer, sizeof buffer, 0) > 0) {
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_answer;
    std::vector<std::string> m_heads;
};

AnswerServer* g_server = nullptr;

void stopServer()
{
    delete g_server;
    g_server = nullptr;
}

// The three ways a download starts: plain, with the address's own credentials (sent only to a
// loopback host), and over TLS through the proxy's tunnel.
const char* const kUrls[] = {
    "http://files.example/product/setup.bin",
    "http://fuzzer:secret@127.0.0.1:1/product/setup.bin",
    "https://files.example/product/setup.bin",
};

bool carriesCredentials(const std::string& head)
{
    return head.find("\r\nAuthorization:") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::freshMachine();
    g_server = new AnswerServer;
    fuzz::atExit(stopServer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t how = data[0];
    g_server->setAnswer(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

    HTTPClient2::Settings settings;
    settings.proxyHost = "127.0.0.1";
    settings.proxyPort = g_server->port();
    settings.userAgent = "Orvane fuzz";
    settings.timeout = std::chrono::seconds(5);
    HTTPClient2 client(settings);
    HTTPClient2::Request request;
    request.url = kUrls[how % 3];
    if (how & 0x10) {
        request.rangeFrom = 100;
        request.ifRange = "\"v1\"";
    }
    HTTPClient2::Response response;
    std::uint64_t received = 0;
    int heads = 0;
    const int code = client.get(
        request, response, [&](const HTTPClient2::Response&) { return ++heads, 0; },
        [&](const char*, std::size_t n) {
            received += n;
            return 0;
        });

    fuzz::check(response.redirects <= HTTPClient2::maxRedirects, "more than ten redirects were followed");
    fuzz::check(received <= size, "the body holds more bytes than were served");
    if (code == 0) {
        fuzz::check(response.status >= 200 && response.status <= 299, "a download succeeded without a 2xx answer",
                    std::to_string(response.status));
        fuzz::check(heads == 1, "a download succeeded without its head being checked once");
        if (response.contentLength)
            fuzz::check(received == *response.contentLength, "a download's body is not its Content-Length",
                        std::to_string(received) + " of " + std::to_string(*response.contentLength));
    }
    const std::vector<std::string> sent = g_server->heads();
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (carriesCredentials(sent[i]))
            fuzz::check(sent[i].find("\r\nHost: 127.0.0.1:1\r\n") != std::string::npos,
                        "the address's credentials went to another host", sent[i]);
    }
    return 0;
}
