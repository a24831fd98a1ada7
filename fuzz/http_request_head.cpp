// Request heads of the automation server over hostile bytes. The connection parses its head buffer
// again each time bytes arrive, so a head must come out the same whether it arrives whole or a byte
// at a time; a complete head ends at a line feed inside the buffer and names a usable body length.
// Then the same bytes go through a real connection on 127.0.0.1, as a peer sends them: it ends
// when the peer has sent all, every answer is an HTTP/1.1 response, and a whole XML-RPC POST from
// this machine is answered "200 OK".
#include "FuzzSupport.h"

#include <anyrpc/connection.h>
#include <anyrpc/method.h>

#include <oslayer/TcpSockets.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

using anyrpc::internal::HttpHeader;
using anyrpc::internal::HttpRequest;

namespace {

std::string describe(const HttpRequest& r)
{
    return "state " + std::to_string(r.state) + ", method [" + r.method + "], target [" + r.target + "], version ["
        + r.version + "], host [" + r.host + "], type [" + r.contentType + "], length "
        + std::to_string(r.contentLength) + ", keep-alive " + std::to_string(r.keepAlive) + ", origin "
        + std::to_string(r.hasOrigin) + ", position " + std::to_string(r.position);
}

bool same(const HttpRequest& a, const HttpRequest& b)
{
    return a.state == b.state && a.method == b.method && a.target == b.target && a.version == b.version
        && a.host == b.host && a.contentType == b.contentType && a.contentLength == b.contentLength
        && a.keepAlive == b.keepAlive && a.hasOrigin == b.hasOrigin && a.position == b.position;
}

anyrpc::MethodManager& methods()
{
    static anyrpc::MethodManager manager;
    return manager;
}

std::vector<anyrpc::HandlerEntry>& handlers()
{
    static std::vector<anyrpc::HandlerEntry> entries{{anyrpc::handleXmlRpcRequest, "", "text/xml", false}};
    return entries;
}

namespace os = zel::os;

// Both ends of a new connection on 127.0.0.1, non-blocking, through a listener kept for the run.
void connectedPair(os::SocketHandle& server, os::SocketHandle& peer)
{
    static const os::SocketHandle listener = [] {
        int error = 0;
        const os::SocketHandle handle = os::createTcpSocket(error);
        fuzz::check(handle != os::invalidSocket && os::bindLoopback(handle, 0) == 0 && os::listenSocket(handle, 4) == 0,
            "no listener on 127.0.0.1");
        return handle;
    }();
    int error = 0;
    peer = os::createTcpSocket(error);
    fuzz::check(peer != os::invalidSocket && os::connectLoopback(peer, os::socketLocalPort(listener)) == 0,
        "no connection to 127.0.0.1");
    server = os::acceptSocket(listener, error);
    fuzz::check(server != os::invalidSocket && os::setSocketNonBlocking(server) == 0 && os::setSocketNonBlocking(peer) == 0,
        "the connection cannot be made non-blocking");
}

// The bytes through a connection, a slice at a time with the connection's work between slices;
// what it answered.
std::string throughConnection(const std::uint8_t* data, std::size_t size)
{
    os::SocketHandle server = os::invalidSocket;
    os::SocketHandle peer = os::invalidSocket;
    connectedPair(server, peer);
    anyrpc::HttpConnection connection(server, &methods(), &handlers());
    connection.initialize(false);

    std::string answer;
    char buffer[4096];
    auto collect = [&] {
        int error = 0;
        for (long got; (got = os::receiveSocket(peer, buffer, sizeof buffer, error)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(got));
    };
    // Slices of 1, 2, 4 ... bytes up to 1 KiB, so that heads and bodies arrive in pieces.
    std::size_t sent = 0;
    std::size_t slice = 1;
    bool closedForWriting = false;
    for (int round = 0; round < 100000 && !connection.isClosed(); ++round) {
        if (sent < size) {
            int error = 0;
            const long put = os::sendSocket(peer, data + sent, std::min(slice, size - sent), error);
            if (put > 0) {
                sent += static_cast<std::size_t>(put);
                slice = std::min<std::size_t>(slice * 2, 1024);
            }
        } else if (!closedForWriting) {
            os::shutdownSocketSend(peer);
            closedForWriting = true;
        }
        connection.process(true);
        collect();
    }
    fuzz::check(connection.isClosed(), "the connection did not end after the peer sent everything");
    collect();
    os::closeSocket(peer);
    return answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What the connection's head buffer holds: at most its size, followed by a zero byte.
    const std::size_t length = std::min(size, anyrpc::Connection::headBufferSize);
    std::vector<char> buffer(data, data + length);
    buffer.push_back('\0');

    HttpRequest whole;
    whole.reset();
    whole.processLines(buffer.data(), length);

    HttpRequest pieces;
    pieces.reset();
    for (std::size_t arrived = 1; arrived <= length && pieces.state == HttpHeader::InProgress; ++arrived)
        pieces.processLines(buffer.data(), arrived);
    fuzz::check(same(whole, pieces), "a head read in pieces differs from the whole",
        describe(whole) + "\n--- in pieces ---\n" + describe(pieces));

    fuzz::check(whole.position <= length, "the parse position is past the bytes", describe(whole));
    if (whole.state == HttpHeader::Complete) {
        fuzz::check(whole.position > 0 && buffer[whole.position - 1] == '\n',
            "a complete head does not end at a line feed", describe(whole));
        fuzz::check(whole.contentLength >= 0, "a complete head has no body length", describe(whole));
        fuzz::check(whole.version != "1.1" || !whole.host.empty(), "an HTTP/1.1 head without Host passed",
            describe(whole));
        if (whole.isFromLocalClient())
            fuzz::check(!whole.hasOrigin, "a browser's request counts as local", describe(whole));
    }

    const std::string answer = throughConnection(data, size);
    fuzz::check(answer.empty() || answer.compare(0, 9, "HTTP/1.1 ") == 0, "an answer is no HTTP/1.1 response",
        answer.substr(0, 200));
    if (whole.state == HttpHeader::Complete && whole.method == "POST" && whole.isFromLocalClient()
        && static_cast<std::size_t>(whole.contentLength) <= anyrpc::Connection::maximumBodyLength
        && whole.position + static_cast<std::size_t>(whole.contentLength) <= size)
        fuzz::check(answer.compare(0, 17, "HTTP/1.1 200 OK\r\n") == 0, "a whole XML-RPC request was not answered",
            describe(whole) + "\n--- answer ---\n" + answer.substr(0, 200));
    return 0;
}
