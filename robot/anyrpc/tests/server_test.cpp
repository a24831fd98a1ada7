/*
 * Exercises XmlHttpServer through real TCP connections on the loopback interface, comparing
 * responses byte for byte where their text is known. Server and clients share one thread: a client
 * sends, server.work runs for a few milliseconds, and the client polls without blocking, which
 * exchange repeats until enough bytes have come, the connection closes or time runs out. The
 * fixture registers the test methods and listens on a free port before each test. Helpers build
 * requests and expected heads, so a test states just what differs.
 */
#include "anyrpc/server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace anyrpc;

namespace {

// Turns a callable into a Method, so that a test method can be written in place in the fixture.
class Lambda : public Method {
public:
    Lambda(const char* name, std::function<void(Value&, Value&)> body)
        : Method(name, name)
        , body_(std::move(body)) {}
    // An exception from the callable passes straight through to the server, which the "standard"
    // method relies on.
    void execute(Value& params, Value& result) override { body_(params, result); }

private:
    std::function<void(Value&, Value&)> body_;
};

// A raw blocking client socket on 127.0.0.1.
class Client {
public:
    explicit Client(unsigned short port, int receiveBuffer = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The size is set before connecting, because TCP settles its window scaling during the
        // handshake.
        if (receiveBuffer)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the handshake from the listen backlog, so this succeeds before the
        // server has run. A connected client is therefore not yet an accepted one.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }
    bool connected() const { return connected_; }
    // The call blocks until the kernel has taken all bytes, and the server, driven by the same
    // thread, reads nothing meanwhile. MSG_NOSIGNAL turns a write to a closed connection into an
    // error instead of a signal that would end the process. A failed assertion leaves this
    // function but not the test that called it.
    void send(const std::string& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t)bytes.size()); }
    // Non-blocking read of what has arrived; false once the server closed the connection.
    bool poll(std::string& into)
    {
        char buffer[65536];
        // Reads until nothing is left, so bytes that came before a close are still appended. One
        // call can deliver a whole response and return false.
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                into.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // 0: closed; a reset (the server closed with our bytes unread) is closed too.
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    // Lets a test write to the socket itself where a failed send is acceptable.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// The params text goes in unescaped and must hold complete param elements, unless broken input is
// wanted.
std::string body(const std::string& method, const std::string& params = "")
{
    return "<methodCall><methodName>" + method + "</methodName><params>" + params + "</params></methodCall>";
}

// The extra text is placed between header lines, so it has to consist of whole lines that each end
// in \r\n. The length is taken from the content and always fits it.
std::string post(const std::string& content, const std::string& extra = "", const std::string& version = "1.1")
{
    return "POST /RPC2 HTTP/" + version + "\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n" + extra
        + "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
}

// The final line break is part of the content and counts towards its length.
const std::string pingResponse = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<methodResponse><params><param>"
                                 "<value>pong</value></param></params></methodResponse>\r\n";

// The exact head of a successful response. It says HTTP/1.1 even where the request was 1.0, and
// the spelling "Content-length" has to stay as the server writes it.
std::string okHead(std::size_t length, bool keepAlive = true)
{
    return std::string("HTTP/1.1 200 OK\r\nServer: AnyRPC v1.0.0\r\n") + (keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n")
        + "Content-Type: text/xml\r\nContent-length: " + std::to_string(length) + "\r\n\r\n";
}

class HttpServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.addMethod(new Lambda("ping", [](Value&, Value& result) { result.setString("pong"); }));
        // Returns as many letters as its first parameter asks for, to produce a response of a
        // chosen size.
        server.addMethod(new Lambda("big", [](Value& params, Value& result) {
            result.setString(std::string(static_cast<std::size_t>(params[0].getInt()), 'b'));
        }));
        // Calls the server from inside one of its own methods, which it must refuse with a fault.
        server.addMethod(new Lambda("shutdown", [this](Value&, Value&) { server.shutdown(); }));
        server.addMethod(new Lambda("standard", [](Value&, Value&) { throw std::runtime_error("broken"); }));
        // Port 0 lets the system choose a free one, so tests don't collide with other programs.
        // The number is known once the bind is done, which is why it is read afterwards.
        ASSERT_TRUE(server.bindAndListen(0, 5));
        port = server.port();
        ASSERT_NE(port, 0);
    }

    // Runs work slices until the client has what it expects or the server closed the connection.
    // Returns false when the connection was closed.
    bool exchange(Client& client, std::string& received, std::size_t expected, int budgetMs = 2000)
    {
        // Running out of time also returns true, just like success. Callers that expect an answer
        // must therefore check the received text as well.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
        while (std::chrono::steady_clock::now() < end) {
            server.work(5);
            // A close takes precedence: if the answer and the close arrive in the same poll, the
            // result is false, though the bytes are in received.
            if (!client.poll(received))
                return false;
            // With an expected size of 0 this never applies, so the loop runs until the connection
            // closes or the budget is used up.
            if (expected && received.size() >= expected)
                return true;
        }
        return true;
    }

    // Sends a request that must end in a closed connection without any response.
    void expectClosedSilently(const std::string& request, const std::string& why)
    {
        Client client(port);
        client.send(request);
        std::string received;
        // Failure here means the connection was still open after a second.
        EXPECT_FALSE(exchange(client, received, 0, 1000)) << why;
        EXPECT_EQ(received, "") << why;
    }

    XmlHttpServer server;
    // The port chosen by the system in SetUp, the one the clients connect to.
    unsigned short port = 0;
};

} // namespace

TEST_F(HttpServer, ListensOnLoopbackOnly)
{
    // Another loopback address reaches a wildcard listener, never one bound to 127.0.0.1.
    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(0x7F000002); // 127.0.0.2
    // The kernel answers this by itself, so no work slice is needed. The check of errno has to
    // follow directly, before another call can change it.
    EXPECT_NE(::connect(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
    ::close(other);

    // The counterpart on the right address shows that the refusal above was due to the address and
    // not to a dead listener.
    Client probe(port);
    EXPECT_TRUE(probe.connected());
    XmlHttpServer second;
    EXPECT_FALSE(second.bindAndListen(port, 5)) << "the port is taken";
}

TEST_F(HttpServer, KeepAliveAndClose)
{
    const std::string expected = okHead(pingResponse.size()) + pingResponse;
    Client client(port);
    std::string received;
    // The same request is sent twice over one connection, so the second answer proves that it was
    // kept open and its state was reset.
    client.send(post(body("ping")));
    ASSERT_TRUE(exchange(client, received, expected.size()));
    EXPECT_EQ(received, expected);
    received.clear();
    client.send(post(body("ping")));
    ASSERT_TRUE(exchange(client, received, expected.size()));
    EXPECT_EQ(received, expected);

    // Both requests must end the connection after the answer: one asks for it, the other speaks
    // 1.0, where closing is the default without a header.
    for (const auto& [request, why] : {std::pair{post(body("ping"), "Connection: close\r\n"), "close"},
             std::pair{post(body("ping"), "", "1.0"), "HTTP/1.0"}}) {
        Client closing(port);
        std::string answer;
        closing.send(request);
        // The expected size of 0 makes exchange wait for the close itself; the answer is collected
        // on the way.
        EXPECT_FALSE(exchange(closing, answer, 0)) << why;
        EXPECT_EQ(answer, okHead(pingResponse.size(), false) + pingResponse) << why;
    }
}

TEST_F(HttpServer, MalformedHeadsCloseWithoutResponse)
{
    const std::string content = body("ping");
    // A complete header line with the right length, so that each request using it is wrong in one
    // other respect.
    const std::string length = "Content-Length: " + std::to_string(content.size()) + "\r\n";
    expectClosedSilently("POST / HTTP/1.1\r\n" + length + "\r\n" + content, "no Host on 1.1");
    expectClosedSilently("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + content, "POST without length");
    // Two length fields are refused even when they agree.
    expectClosedSilently("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length + length + "\r\n" + content, "two lengths");
    expectClosedSilently("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -5\r\n\r\n", "negative length");
    // One more than the largest accepted body, which is 1000000 bytes.
    expectClosedSilently("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000001\r\n\r\n", "too long");
    expectClosedSilently("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Empty:\r\n" + length + "\r\n" + content, "empty value");
    expectClosedSilently("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length : 5\r\n\r\n", "space before colon");
    expectClosedSilently("POST /\r\n\r\n", "no version");
    expectClosedSilently("POST / FTP/1.1\r\n\r\n", "not HTTP");
    // The head has no final blank line, so the server can't wait for its end once the buffer is
    // full.
    expectClosedSilently("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(2100, 'x'), "head overflows the buffer");

    // A length field in mixed case still counts.
    Client mixed(port);
    std::string received;
    mixed.send("POST / HTTP/1.1\r\nHost: localhost:8270\r\ncOnTeNt-LeNgTh: " + std::to_string(content.size()) + "\r\n\r\n" + content);
    // The expected total is the length of the head plus that of the content; okHead takes the
    // content length because it prints it.
    EXPECT_TRUE(exchange(mixed, received, okHead(pingResponse.size()).size() + pingResponse.size()));
    EXPECT_EQ(received, okHead(pingResponse.size()) + pingResponse);
}

TEST_F(HttpServer, BodiesOfEverySize)
{
    // 100 bytes after a short head stay in the head buffer; 3000 bytes get their own block.
    for (std::size_t padding : {std::size_t(0), std::size_t(3000), std::size_t(1000000) - body("ping").size()}) {
        std::string content = body("ping");
        // The spaces go between the opening methodCall tag and methodName, where the parser skips
        // them, so the body grows but the answer stays the same.
        content.insert(content.find("<methodName>"), std::string(padding, ' '));
        Client client(port);
        std::string received;
        client.send(post(content));
        ASSERT_TRUE(exchange(client, received, okHead(pingResponse.size()).size() + pingResponse.size()));
        EXPECT_EQ(received, okHead(pingResponse.size()) + pingResponse) << padding;
    }
}

TEST_F(HttpServer, PipelinedRequestsAreAnsweredInOrder)
{
    Client client(port);
    std::string received;
    // Both requests leave in one send, so the server may read the start of the second along with
    // the first and has to keep those bytes for the next round.
    client.send(post(body("ping")) + post(body("nothing")));
    const std::string first = okHead(pingResponse.size()) + pingResponse;
    // The length of the second answer isn't computed; 300 more bytes is a rough figure. Should it
    // be shorter, exchange still returns true at its time limit and the checks below decide.
    ASSERT_TRUE(exchange(client, received, first.size() + 300));
    EXPECT_EQ(received.substr(0, first.size()), first);
    // The search starts behind the first answer, which is what proves the order.
    EXPECT_NE(received.find("Method not found", first.size()), std::string::npos);
}

TEST_F(HttpServer, OptionsGetAndForeignOrigins)
{
    const std::string options = "HTTP/1.1 200 OK\r\nKeep-Alive: timeout=2, max=100\r\nConnection: keep-alive\r\n\r\n";
    // Unlike a POST, an OPTIONS request is accepted with or without a length.
    for (const std::string& length : {std::string("Content-Length: 0\r\n"), std::string()}) {
        Client client(port);
        std::string received;
        client.send("OPTIONS / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length + "\r\n");
        ASSERT_TRUE(exchange(client, received, options.size()));
        EXPECT_EQ(received, options);
        // No header may grant other web origins access, as browsers ask for that permission with
        // OPTIONS.
        EXPECT_EQ(received.find("Access-Control"), std::string::npos);
    }

    Client get(port);
    std::string answer;
    get.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_FALSE(exchange(get, answer, 0));
    EXPECT_EQ(answer, "HTTP/1.1 501 Not Implemented\r\nConnection: close\r\n\r\n");

    const std::string forbidden = "HTTP/1.1 403 Forbidden\r\nConnection: close\r\n\r\n";
    const std::string content = body("ping");
    // Each head fails for its own reason: a foreign origin, a foreign host, a host that merely
    // begins with the loopback address, a port that is no number, and an origin of "null". The
    // host is thus compared as a whole, and the origin check covers OPTIONS as well as POST.
    for (const std::string head :
        {"POST / HTTP/1.1\r\nHost: 127.0.0.1:8270\r\nOrigin: http://example.com\r\n",
            "POST / HTTP/1.1\r\nHost: example.com\r\n", "POST / HTTP/1.1\r\nHost: 127.0.0.1.evil.test\r\n",
            "POST / HTTP/1.1\r\nHost: localhost:x\r\n", "OPTIONS / HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: null\r\n"}) {
        Client client(port);
        std::string received;
        client.send(head + "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content);
        EXPECT_FALSE(exchange(client, received, 0)) << head;
        EXPECT_EQ(received, forbidden) << head;
    }
    // Host names are accepted in either case, and the port in the header needn't be the one the
    // server listens on.
    for (const std::string host : {"localhost", "LOCALHOST:1", "127.0.0.1"}) {
        Client client(port);
        std::string received;
        client.send("POST / HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: " + std::to_string(content.size())
            + "\r\n\r\n" + content);
        ASSERT_TRUE(exchange(client, received, okHead(pingResponse.size()).size() + pingResponse.size())) << host;
        // The status line is enough here; "HTTP/1.1 200 OK" has 15 characters.
        EXPECT_EQ(received.substr(0, 15), "HTTP/1.1 200 OK") << host;
    }
}

TEST_F(HttpServer, NinthConnectionEvictsTheOldestIdleOne)
{
    std::unique_ptr<Client> clients[8];
    for (auto& client : clients) {
        client = std::make_unique<Client>(port);
        // A slice after each connect has the clients accepted one by one, which makes clients[0]
        // the oldest.
        server.work(5);
    }
    ASSERT_EQ(server.connectionCount(), 8u);
    Client ninth(port);
    std::string received;
    // The count may dip below 8 for a moment between the eviction and the new accept. If both
    // happen within one slice the dip isn't seen, and the loop ends after 20 rounds.
    for (int i = 0; i < 20 && server.connectionCount() == 8; ++i)
        server.work(5);
    server.work(5);
    EXPECT_FALSE(clients[0]->poll(received)) << "the oldest idle connection is closed";
    // Just one connection may be given up, so the second oldest has to be still open.
    EXPECT_TRUE(clients[1]->poll(received));
    ninth.send(post(body("ping")));
    EXPECT_TRUE(exchange(ninth, received, okHead(pingResponse.size()).size() + pingResponse.size()));
}

TEST_F(HttpServer, NinthConnectionIsRefusedWhenNoneIsIdle)
{
    std::unique_ptr<Client> clients[8];
    for (auto& client : clients) {
        client = std::make_unique<Client>(port);
        // An unfinished request line makes the connection busy, which protects it from eviction.
        client->send("POST / HTTP/1.1\r\n");
        server.work(5);
        // A second slice gives the server time to read those bytes after accepting; until then the
        // connection could still pass for idle.
        server.work(5);
    }
    ASSERT_EQ(server.connectionCount(), 8u);
    Client ninth(port);
    std::string received;
    // With all eight slots busy the newcomer is the one that is closed.
    EXPECT_FALSE(exchange(ninth, received, 0, 500));
    std::string nothing;
    // The oldest connection is the one an eviction would have hit, so it is the one to look at.
    EXPECT_TRUE(clients[0]->poll(nothing));
}

TEST_F(HttpServer, AStalledRequestIsClosedAndASlowPeerDelaysNoOne)
{
    // Short enough to keep the test quick, yet longer than the 200 ms that the fast client gets
    // below.
    server.setStalledRequestTimeout(300);
    Client slow(port);
    slow.send("POST / HTTP/1.1\r\nHo");
    Client fast(port);
    std::string received;
    fast.send(post(body("ping")));
    // The answer is due while the slow request is still pending, before its limit could free the
    // server from it.
    ASSERT_TRUE(exchange(fast, received, okHead(pingResponse.size()).size() + pingResponse.size(), 200));
    EXPECT_EQ(received, okHead(pingResponse.size()) + pingResponse);
    std::string nothing;
    // The slices run here also let the limit pass; no byte is sent for the slow client in the
    // meantime.
    EXPECT_FALSE(exchange(slow, nothing, 0, 2000)) << "closed after the limit";
    // This client has been silent for about as long, but between requests, where the limit doesn't
    // apply.
    EXPECT_TRUE(fast.poll(nothing)) << "the idle keep-alive connection stays";
}

TEST_F(HttpServer, ARequestThatTricklesInIsClosedAtItsDeadline)
{
    // Eight peers hold every slot, each sending its request a byte at a time, far more often than
    // the limit: the head (an even peer) or the body (an odd one) never stalls, yet would take
    // minutes to arrive.
    server.setStalledRequestTimeout(600);
    const std::string content = body("ping", "<param><value>" + std::string(1500, 'x') + "</value></param>");
    // This head has no closing blank line, so it would be incomplete even after its last byte.
    const std::string padded = "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nX-Pad: "
        + std::string(1800, 'p') + "\r\n";
    struct Trickler {
        std::unique_ptr<Client> client;
        // What has not been sent yet; one byte is taken from the front per round.
        std::string rest;
        std::string received;
        bool closed = false;
    };
    std::vector<Trickler> peers(8);
    for (std::size_t i = 0; i < peers.size(); ++i) {
        peers[i].client = std::make_unique<Client>(port);
        if (i % 2 == 0) {
            peers[i].rest = padded;
        } else {
            const std::string whole = post(content);
            // The 4 skips the blank line, so the head goes out at once and rest holds exactly the
            // body.
            const std::size_t headEnd = whole.find("\r\n\r\n") + 4;
            peers[i].client->send(whole.substr(0, headEnd));
            peers[i].rest = whole.substr(headEnd);
        }
        server.work(5); // accepted before the listener's backlog fills
    }
    // Until each one is closed: the event itself, with a bound only for a machine that hangs.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::size_t open = peers.size();
    while (open > 0 && std::chrono::steady_clock::now() < bound) {
        for (Trickler& peer : peers) {
            if (peer.closed || peer.rest.empty())
                continue;
            // The peer may have been closed since the last look: a failed send is no error here.
            [[maybe_unused]] const ssize_t sent = ::send(peer.client->fd(), peer.rest.data(), 1, MSG_NOSIGNAL);
            peer.rest.erase(0, 1);
        }
        // Ten slices of 5 ms put about 50 ms between two bytes of a peer, far less than the 600 ms
        // limit. The 1500 letters of a body alone would then need some 75 seconds, longer than the
        // bound of the loop.
        for (int slice = 0; slice < 10; ++slice)
            server.work(5);
        for (Trickler& peer : peers)
            if (!peer.closed && !peer.client->poll(peer.received)) {
                peer.closed = true;
                // Each peer is counted once, as the closed flag keeps it from being polled again.
                --open;
            }
    }
    for (std::size_t i = 0; i < peers.size(); ++i) {
        EXPECT_TRUE(peers[i].closed) << "peer " << i << " still open with " << peers[i].rest.size() << " bytes to go";
        // Bytes left over show that the server cut the request short, and that the peer was not
        // closed for having finished.
        EXPECT_FALSE(peers[i].rest.empty()) << "peer " << i << " sent its whole request";
        EXPECT_EQ(peers[i].received, "") << "peer " << i;
    }

    // The slots are free again for a caller who sends its request at once.
    Client caller(port);
    caller.send(post(body("ping")));
    std::string received;
    ASSERT_TRUE(exchange(caller, received, okHead(pingResponse.size()).size() + pingResponse.size(), 5000));
    EXPECT_EQ(received, okHead(pingResponse.size()) + pingResponse);
}

TEST_F(HttpServer, OtherCallersAreServedWhileARequestTricklesIn)
{
    // A minute, so that the limit can't end the trickling request during this test.
    server.setStalledRequestTimeout(60000);
    Client trickler(port);
    const std::string request = post(body("ping"));
    // Byte 0 goes first and the loop sends bytes 1 to 5, so the remainder starts at index 6.
    trickler.send(request.substr(0, 1));
    Client caller(port);
    std::string answers;
    std::string nothing;
    // Each answer to the caller comes while the trickler's request is still incomplete.
    for (int i = 1; i <= 5; ++i) {
        trickler.send(request.substr(static_cast<std::size_t>(i), 1));
        caller.send(post(body("ping")));
        // The answers pile up in one string, so round i waits for i times the length of a single
        // response.
        ASSERT_TRUE(exchange(caller, answers, static_cast<std::size_t>(i) * (okHead(pingResponse.size()).size() + pingResponse.size()), 5000));
        ASSERT_TRUE(trickler.poll(nothing));
    }
    EXPECT_EQ(nothing, "");
    // Completing the request shows that its pieces were kept intact while five others were served
    // in between.
    trickler.send(request.substr(6));
    std::string answer;
    ASSERT_TRUE(exchange(trickler, answer, okHead(pingResponse.size()).size() + pingResponse.size(), 5000));
    EXPECT_EQ(answer, okHead(pingResponse.size()) + pingResponse);
}

TEST_F(HttpServer, LargeResponseToASlowReader)
{
    // Megabytes through a small receive buffer: more than the socket takes at once, so the rest
    // must go out as the peer reads.
    Client client(port, 4096);
    client.send(post(body("big", "<param><value><i4>3000000</i4></value></param>")));
    std::string received;
    // The response is that of ping with the 4 letters of "pong" replaced by 3000000 others.
    const std::size_t expected = 3000000 + pingResponse.size() - 4;
    // A bound for a heavily loaded machine; the loop ends as soon as the body is complete.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (received.size() < expected + 100 && std::chrono::steady_clock::now() < end) {
        // Short slices alternate with draining the socket; each drain makes room in the small
        // buffer for the next part.
        server.work(2);
        ASSERT_TRUE(client.poll(received)) << "closed after " << received.size() << " bytes";
        // The body is counted from the blank line, so the test needs no knowledge of the head's
        // length.
        const std::size_t headEnd = received.find("\r\n\r\n");
        if (headEnd != std::string::npos && received.size() - headEnd - 4 >= expected)
            break;
    }
    const std::size_t headEnd = received.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    // An exact size shows that no part was lost or sent twice when the server resumed a partial
    // write.
    EXPECT_EQ(received.size() - headEnd - 4, expected);
    EXPECT_NE(received.find("</methodResponse>\r\n"), std::string::npos);
}

TEST_F(HttpServer, WorkBudgetsExitAndShutdown)
{
    using clock = std::chrono::steady_clock;
    // Measures how long one work call takes, in whole milliseconds, with the fraction cut off.
    auto timed = [&](int budget) {
        const auto start = clock::now();
        server.work(budget);
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
    };
    const auto fifty = timed(50);
    // An idle server must wait out its budget instead of returning early. The bound is 49 because
    // of the cut-off fraction.
    EXPECT_GE(fifty, 49);
    EXPECT_LT(fifty, 1000);
    // A budget of 0 must return promptly instead of waiting without limit.
    EXPECT_LT(timed(0), 50);

    Client client(port);
    std::string received;
    client.send(post(body("shutdown")));
    ASSERT_TRUE(exchange(client, received, 300));
    // From within a method the shutdown is turned into a fault and the server keeps running; the
    // next request uses the same connection.
    EXPECT_NE(received.find("<i4>-32412</i4>"), std::string::npos);
    EXPECT_NE(received.find("Illegal call to Shutdown"), std::string::npos);

    received.clear();
    client.send(post(body("standard")));
    ASSERT_TRUE(exchange(client, received, 300));
    // A standard exception becomes a fault that carries its text, and it doesn't reach the caller
    // of work.
    EXPECT_NE(received.find("<i4>-32603</i4>"), std::string::npos);
    EXPECT_NE(received.find("broken"), std::string::npos);

    // Outside a method the shutdown takes effect at once: the client sees the close without
    // another work slice.
    server.shutdown();
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_FALSE(client.poll(received));

    server.exit();
    // After exit, work returns well before its budget of one second is over.
    EXPECT_LT(timed(1000), 500);
}

TEST_F(HttpServer, BadBodiesGetFaultsAndTheConnectionStays)
{
    Client client(port);
    // 5000 arrays that are opened and never closed, nested far beyond what the reader accepts.
    std::string nested;
    for (int i = 0; i < 5000; ++i)
        nested += "<value><array><data>";
    for (const std::string& content : {std::string("not xml"), std::string("<methodCall>"), body("ping", "<param>" + nested)}) {
        std::string received;
        // All three bodies go over the same connection, so each one also proves that the fault
        // before it left the connection usable.
        client.send(post(content));
        ASSERT_TRUE(exchange(client, received, 250));
        // Text that isn't XML, a cut-off call and excessive nesting all reach the client under
        // this one code.
        EXPECT_NE(received.find("<i4>-32700</i4>"), std::string::npos);
        EXPECT_NE(received.find("Parse error"), std::string::npos);
    }
}
