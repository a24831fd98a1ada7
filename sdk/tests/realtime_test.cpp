/*
 * Exercises the SDK's realtime notification connection against the fixture's local service:
 * handshake, frames both ways, closing, unusable addresses, the rule for where a bearer may go,
 * and cancelling. A test usually gets a task from connect(), turns it into a handle with
 * boundedResult(), and compares what the handle reports with what the service counted. Handlers
 * are treated as running on another thread, so their results sit behind a mutex or in an atomic
 * and are awaited with waitUntil(). Failures are told apart by numeric code and, where one code
 * covers several causes, by text.
 */
#include "ServiceFixture.h"

#include "sdk/RequestPipeline.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

using namespace sdktest;

namespace {

/// A loopback port that completes TCP connections but never answers a websocket handshake.
class SilentListener {
public:
    // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname() then
    // reads back. No accept() is needed: the kernel completes connections to a listening socket by
    // itself, so a client connects and then waits for a handshake answer. If a step fails, m_port
    // stays 0, and the test has to check for that.
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(m_fd, 4) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }

    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

/// What a message handler saw, readable from the test thread.
struct Inbox {
    std::mutex mutex;
    std::vector<std::string> messages;

    // Takes the mutex itself, so a caller must not already hold it: std::mutex is not recursive.
    std::size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages.size();
    }
};

} // namespace

class Realtime : public ServiceFixture {
protected:
    // An empty url selects the service's own notification address. The task is returned
    // unfinished, so that a test can cancel it or expect it to fail.
    std::shared_ptr<sdk::RealtimeNotificationTaskImpl> connect(const sdk::Session& session,
        const std::string& url = {})
    {
        return client().connectRealtimeNotifications({url.empty() ? service->notificationUrl() : url, session});
    }

    /// Connected and seen as open by the service.
    sdk::RealtimeNotificationHandle open(const sdk::Session& session)
    {
        sdk::RealtimeNotificationHandle handle = boundedResult(connect(session));
        // The client can consider the connection open before the service has counted it, hence the
        // wait. The count must be exactly 1, so this helper suits tests that hold no other
        // connection.
        EXPECT_TRUE(waitUntil([&] { return service->openNotificationConnections() == 1; }));
        return handle;
    }
};

TEST_F(Realtime, HandshakeWithoutAValidBearerIsRefused)
{
    struct Case {
        const char* name;
        std::string access;
    };
    const Case cases[] = {{"NoToken", ""}, {"UnknownToken", "forged-access-token"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdk::Session session;
        session.setTokens(c.access, "");
        const sdk::Exception e = failureOf([&] { boundedResult(connect(session)); });
        EXPECT_EQ(e.code, 1);
        EXPECT_FALSE(e.text.empty());
        // The header is sent also for an empty token; the service may trim the blank.
        EXPECT_EQ(header(dev::endpoint::notifications, "authorization").rfind("Bearer", 0), 0u);
        EXPECT_EQ(service->openNotificationConnections(), 0);
    }
    // One call for each of the two cases: a refused handshake does reach the service and is not
    // repeated.
    EXPECT_EQ(service->callCount(dev::endpoint::notifications), 2);
}

TEST_F(Realtime, FramesTravelInOrderBothWays)
{
    sdk::Session session = signIn();
    sdk::RealtimeNotificationHandle handle = open(session);
    EXPECT_EQ(header(dev::endpoint::notifications, "authorization"), "Bearer " + session.accessToken());

    Inbox inbox;
    // The first message is stored before the handler throws, and the other 39 must still arrive,
    // so an exception from a handler may not end delivery. The lock is released as the exception
    // leaves the handler.
    handle.setMessageHandler([&inbox](std::string text) {
        std::lock_guard<std::mutex> lock(inbox.mutex);
        inbox.messages.push_back(text);
        if (inbox.messages.size() == 1)
            throw std::runtime_error("a failing handler");
    });
    std::vector<std::string> pushed;
    for (int i = 0; i < 40; ++i)
        pushed.push_back("{\"event\":" + std::to_string(i) + "}");
    for (const std::string& text : pushed)
        service->pushNotification(text);
    ASSERT_TRUE(waitUntil([&] { return inbox.size() == pushed.size(); }));
    {
        // Comparing the whole vectors checks number, order and text at once; the wait above looked
        // only at the number.
        std::lock_guard<std::mutex> lock(inbox.mutex);
        EXPECT_EQ(inbox.messages, pushed);
    }

    handle.send("first");
    handle.send("second");
    ASSERT_TRUE(waitUntil([&] { return service->notificationFramesReceived().size() == 2; }));
    EXPECT_EQ(service->notificationFramesReceived(), (std::vector<std::string>{"first", "second"}));
    handle.close();
}

TEST_F(Realtime, CloseByTheServiceIsSeenOnce)
{
    sdk::Session session = signIn();
    sdk::RealtimeNotificationHandle handle = open(session);
    std::atomic<int> closes{0};
    handle.setCloseHandler([&closes] { ++closes; });
    // The copy is made before the close and used after it, which shows that copies refer to the
    // same connection and learn of its end.
    sdk::RealtimeNotificationHandle copy = handle;

    service->closeNotificationConnections();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    EXPECT_TRUE(waitUntil([&] { return service->openNotificationConnections() == 0; }));

    const sdk::Exception e = failureOf([&] { copy.send("too late"); });
    EXPECT_EQ(e.code, 9);
    // A handle that was never connected also fails with code 9, so only the text tells a closed
    // connection from a missing one.
    EXPECT_NE(e.text, "The client is not initialized");
    // Checked again after the failed send, which must not report the close a second time.
    EXPECT_EQ(closes, 1);
}

TEST_F(Realtime, HandleThatWasNeverConnected)
{
    sdk::RealtimeNotificationHandle handle;
    // std::function gives the three lambdas one type, so that they fit in an array and share the
    // same checks.
    const std::function<void()> calls[] = {
        [&] { handle.send("x"); },
        [&] { handle.setMessageHandler([](std::string) {}); },
        [&] { handle.setCloseHandler([] {}); },
    };
    for (const auto& call : calls) {
        const sdk::Exception e = failureOf(call);
        EXPECT_EQ(e.code, 9);
        EXPECT_EQ(e.text, "The client is not initialized");
    }
    // Closing is the exception: with no connection there is nothing to end, and it must pass
    // quietly.
    EXPECT_NO_THROW(handle.close());
}

TEST_F(Realtime, AddressesThatCannotBeOpened)
{
    const std::string port = std::to_string(service->port());
    struct Case {
        std::string url;
        std::string text;
    };
    const Case cases[] = {
        {"https://127.0.0.1:" + port + "/notifications", "URI scheme must be 'ws' or 'wss'"},
        {service->notificationUrl() + "#part", "WebSocket URI must not contain fragment identifiers"},
        {"no uri at all", "provided uri is invalid: no uri at all"},
    };
    // The session is valid, which leaves the address as the only reason for the failures.
    sdk::Session session = signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const sdk::Exception e = failureOf([&] { boundedResult(connect(session, c.url)); });
        EXPECT_EQ(e.code, 1);
        EXPECT_EQ(e.text, c.text);
    }
    // The first two addresses point at the running service, so a count of 0 shows that they are
    // rejected before a handshake is sent.
    EXPECT_EQ(service->callCount(dev::endpoint::notifications), 0);
}

TEST_F(Realtime, BearerTravelsOnlyEncryptedOrToThisComputer)
{
    struct Case {
        const char* uri;
        bool allowed;
    };
    const Case cases[] = {
        {"wss://notify.velmora.example/", true},
        {"https://api.velmora.example/", true},
        {"ws://127.0.0.1:9/", true},
        {"ws://localhost:9/", true},
        {"ws://[::1]:9/", true},
        {"ws://notify.velmora.example/", false},
        {"http://api.velmora.example/", false},
        {"ws://10.0.0.1/", false},
        {"ws://127.45.6.7:9/", true},
        {"ws://127.example/", false},
        {"ws://127.0.0.1.5/", false},
        {"ws://127.0.0.256/", false},
        {"ws://127.0.01.1/", false},
        {"ws://1127.0.0.1/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        const web::uri uri(utility::conversions::to_string_t(c.uri));
        if (c.allowed) {
            EXPECT_NO_THROW(sdk::pipeline::checkBearerTransport(uri));
        } else {
            EXPECT_EQ(failureOf([&] { sdk::pipeline::checkBearerTransport(uri); }).code, 1);
        }
    }
}

TEST_F(Realtime, CancelBeforeTheConnectionOpens)
{
    // Since the handshake is never answered, the task cannot finish by itself before cancel() is
    // called.
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    sdk::Session session = signIn();
    auto task = connect(session, "ws://127.0.0.1:" + std::to_string(silent.port()) + "/notifications");
    task->cancel();
    const sdk::Exception e = failureOf([&] { boundedResult(task); });
    EXPECT_EQ(e.code, 10);
    EXPECT_EQ(e.text, "");

    // Once open, the handle is the task's value and cancelling changes nothing.
    auto opened = connect(session);
    sdk::RealtimeNotificationHandle handle = boundedResult(opened);
    opened->cancel();
    EXPECT_NO_THROW(boundedResult(opened));
    EXPECT_NO_THROW(handle.send("still open"));
    // The frame's arrival proves that the connection survived the late cancel, not merely that
    // send() did not throw.
    EXPECT_TRUE(waitUntil([&] { return service->notificationFramesReceived().size() == 1; }));
}
