// The engine's HTTP client over hostile answers. A server of the target's own on 127.0.0.1 serves
// the input as its answer to every request; the client reaches it as its proxy, so that redirects to
// any host come back to it too and no traffic ever leaves this machine. A download that succeeds has
// a 2xx status and, with a Content-Length, exactly that many body bytes; redirects stop at ten; the
// address's credentials never go to another host after a redirect.
#include "FuzzSupport.h"

#include <transfers/HTTPClient2.h>

#include <oslayer/TcpSockets.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using ZEL::PX3::HTTPClient2;

namespace {

namespace os = zel::os;

// Whether the socket became ready within the time; a peer that stalls longer is given up.
bool ready(os::SocketHandle handle, bool forWriting, int timeoutMs)
{
    std::vector<os::SocketInterest> interest(1);
    interest[0].handle = handle;
    interest[0].read = !forWriting;
    interest[0].write = forWriting;
    return os::waitSockets(interest, timeoutMs) > 0;
}

class AnswerServer {
public:
    AnswerServer()
    {
        int error = 0;
        m_listener = os::createTcpSocket(error);
        fuzz::check(m_listener != os::invalidSocket, "no socket for the answer server");
        fuzz::check(os::bindLoopback(m_listener, 0) == 0 && os::listenSocket(m_listener, 16) == 0,
            "the answer server cannot listen on 127.0.0.1");
        m_port = os::socketLocalPort(m_listener);
        m_thread = std::thread([this] { serve(); });
    }

    ~AnswerServer()
    {
        m_stopping = true;
        m_thread.join();
        os::closeSocket(m_listener);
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
    static constexpr int kPeerTimeoutMs = 5000;

    void serve()
    {
        while (!m_stopping) {
            // Looks at the stop flag a few times a second while nobody connects.
            if (!ready(m_listener, false, 100))
                continue;
            int error = 0;
            const os::SocketHandle peer = os::acceptSocket(m_listener, error);
            if (peer == os::invalidSocket)
                continue;
            answer(peer);
            os::closeSocket(peer);
        }
    }

    void answer(os::SocketHandle peer)
    {
        int error = 0;
        // The request head first, so that closing never resets a connection with unread bytes.
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            if (!ready(peer, false, kPeerTimeoutMs))
                return;
            const long got = os::receiveSocket(peer, buffer, sizeof buffer, error);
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
            if (!ready(peer, true, kPeerTimeoutMs))
                return;
            const long put = os::sendSocket(peer, answer.data() + sent, answer.size() - sent, error);
            if (put <= 0)
                return;
            sent += static_cast<std::size_t>(put);
        }
        os::shutdownSocketSend(peer);
        // Until the client is done with the answer (or starts TLS over it, and gives up).
        while (ready(peer, false, kPeerTimeoutMs) && os::receiveSocket(peer, buffer, sizeof buffer, error) > 0) {
        }
    }

    os::SocketHandle m_listener = os::invalidSocket;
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
