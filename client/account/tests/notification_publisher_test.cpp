/*
 * Checks the notification channel from the frame's bytes up to delivery over real ZeroMQ sockets
 * on the loopback interface. Signals of an installation source go through the connector to the
 * server, which publishes one frame that a subscriber reads back and compares with an expected
 * text. Address tests cover a port already taken, the port setting in the environment and ports
 * chosen by the system. A publisher drops what it sends before a subscription has arrived, so
 * delivery tests first publish repeatedly until one frame comes through. Bind failures are looked
 * for in the captured log, which is cleared before each fixture test.
 */
#include "FacadeFixture.h"

#include "ContentInstallation.h"
#include "InstallerManager.h"
#include "NotificationMessage.h"
#include "OrvaneRpcNotificationServerConnector.h"
#include "RealOrvaneRpcNotificationServer.h"

#include <zmq.hpp>

#include <chrono>
#include <optional>

using namespace facadetest;
using zel::commons::UPID;

namespace {

// Has to stay the same identifier as grainfield apart from its case, because the test expects the
// frame of grainfield in return.
const char* const kUpperCaseUpid = "5A0F6C2E-1B3D-4E8F-9A7C-0D2E4F6A8B10";

class QueueOfInstallers : public client::InstallerManager {
public:
    int processingState() const override { return 0; }
    void enqueue(const QList<client::InstallableArtifact>&) override {}
};

std::string frameFor(const char* upid)
{
    // The explicit length 4 keeps the zero byte at the end of the header. Without it the string
    // would stop there and hold three bytes.
    return std::string("\x4f\x56\x01\x00", 4) + R"({"result":{"upid":")" + upid + R"("},"type":"productInstallationDone"})";
}

std::string freeLoopbackEndpoint()
{
    // Declared before the socket, so the socket closes first on return and the context can then
    // end. That releases the port for the server under test.
    zmq::context_t context;
    zmq::socket_t probe(context, zmq::socket_type::router);
    probe.set(zmq::sockopt::linger, 0);
    probe.bind("tcp://127.0.0.1:*");
    // Gives the address with the port the system picked in place of the asterisk.
    return probe.get(zmq::sockopt::last_endpoint);
}

client::InstallableArtifact artifact(const char* upid)
{
    client::InstallableArtifact a;
    a.upid = UPID::fromString(upid);
    a.name = "Grainfield";
    return a;
}

std::vector<std::string> warnings()
{
    std::vector<std::string> found;
    for (const std::string& line : LogCapture::lines()) {
        // Other log lines are passed over, so an empty result means only that no bind failure was
        // logged.
        if (line.find("could not bind") != std::string::npos)
            found.push_back(line);
    }
    return found;
}

// A subscriber to everything the publisher sends.
class Subscriber {
public:
    explicit Subscriber(const std::string& endpoint)
        : m_socket(m_context, zmq::socket_type::sub)
    {
        m_socket.set(zmq::sockopt::linger, 0);
        // A SUB socket delivers nothing until it has a subscription.
        m_socket.set(zmq::sockopt::subscribe, "");
        m_socket.connect(endpoint);
    }
    std::optional<std::string> receive(std::chrono::milliseconds wait)
    {
        zmq::pollitem_t item{m_socket.handle(), 0, ZMQ_POLLIN, 0};
        // The poll bounds the wait: a timeout yields 0 and ends as an empty optional, while a
        // positive result means the receive below finds a message.
        if (zmq::poll(&item, 1, wait) <= 0)
            return std::nullopt;
        zmq::message_t message;
        (void)m_socket.recv(message, zmq::recv_flags::none);
        EXPECT_FALSE(message.more()) << "one frame only";
        return message.to_string();
    }
    // A subscription reaches the publisher some time after connecting: publishes until one arrives.
    std::optional<std::string> join(const std::function<void()>& publish)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            publish();
            // Each round waits 20 ms, so a frame may be published several times before the first
            // one arrives. Later copies can still follow the one returned, and a caller that
            // expects a different frame next has to skip them.
            if (auto frame = receive(std::chrono::milliseconds(20)))
                return frame;
        }
        return std::nullopt;
    }

private:
    // Must stay ahead of the socket: members are built in this order and destroyed in reverse, and
    // a socket needs its context for its whole life.
    zmq::context_t m_context;
    zmq::socket_t m_socket;
};

class Publisher : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogCapture::install();
        LogCapture::clear();
    }
};

} // namespace

TEST(NotificationMessage, KindNamesAndTheFrameLayout)
{
    const std::pair<int, QString> kinds[] = {{1, ""}, {2, "productInstallationDone"}, {0, ""}, {3, ""}, {-2, ""}};
    for (const auto& [kind, name] : kinds)
        EXPECT_EQ(client::notificationKindName(kind), name) << kind;

    // Keys in ascending order and no white space, whatever order they were given in.
    const QJsonObject payload{{"zeta", 1}, {"alpha", QJsonObject{{"b", true}, {"a", "x y"}}}};
    // Sorting reaches nested objects too: zeta was given before alpha, and b before a. Kind 7 has
    // no name, yet a frame is still built.
    EXPECT_EQ(client::buildNotificationMessage(7, payload),
        std::string("OV\x01\x00", 4) + R"({"result":{"alpha":{"a":"x y","b":true},"zeta":1},"type":""})");
}

TEST_F(Publisher, EveryFinishedInstallationIsAnnouncedWithTheProductsIdentifier)
{
    const std::string endpoint = freeLoopbackEndpoint();
    client::RealOrvaneRpcNotificationServer server(endpoint);
    client::ContentInstallation content;
    QueueOfInstallers installers;
    client::OrvaneRpcNotificationServerConnector connector(server, content, installers);
    Subscriber subscriber(endpoint);

    const auto first = subscriber.join([&] { emit content.succeeded(artifact(lowtide), false); });
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, frameFor(lowtide));
    EXPECT_EQ(first->substr(0, 4), std::string("\x4f\x56\x01\x00", 4));

    // A reinstallation, its identifier written in capitals: announced in lower case all the same.
    emit installers.succeeded(artifact(kUpperCaseUpid), true);
    // Frames of the joining rounds may still be on their way; they come first, in order.
    std::optional<std::string> frame;
    // Ends on the first frame that is not lowtide's. A timeout gives an empty optional, which also
    // differs, so a lost frame fails the comparison below and cannot loop forever.
    do
        frame = subscriber.receive(std::chrono::seconds(5));
    while (frame == frameFor(lowtide));
    EXPECT_EQ(frame, std::optional<std::string>(frameFor(grainfield)));

    // The subscription stands by now, so one signal means one frame. With the two above, both
    // sources have been used with both values of the flag.
    emit installers.succeeded(artifact(lowtide), false);
    EXPECT_EQ(subscriber.receive(std::chrono::seconds(5)), std::optional<std::string>(frameFor(lowtide)));
    emit content.succeeded(artifact(grainfield), true);
    EXPECT_EQ(subscriber.receive(std::chrono::seconds(5)), std::optional<std::string>(frameFor(grainfield)));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(Publisher, ATakenAddressIsReportedOnceAndPublishingGoesOnSilently)
{
    zmq::context_t context;
    // Stays bound until the test ends, so the server below cannot get the same address.
    zmq::socket_t holder(context, zmq::socket_type::pub);
    holder.set(zmq::sockopt::linger, 0);
    holder.bind("tcp://127.0.0.1:*");
    const std::string endpoint = holder.get(zmq::sockopt::last_endpoint);

    client::RealOrvaneRpcNotificationServer server(endpoint);
    server.publishInstallationDone(UPID::fromString(grainfield));
    server.publishInstallationDone(UPID::fromString(grainfield));
    const auto found = warnings();
    // Two publications after the failed bind still leave one warning. The assertion stops the test
    // before found[0] is read from an empty list.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find(endpoint), std::string::npos) << found[0];
}

TEST_F(Publisher, WithNobodySubscribedPublishingReturns)
{
    client::RealOrvaneRpcNotificationServer server(freeLoopbackEndpoint());
    // Coming out of this loop is the point: without a subscriber the sends must neither block nor
    // log a bind failure.
    for (int i = 0; i < 100; ++i)
        server.publishInstallationDone(UPID::fromString(lowtide));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(Publisher, TheAddressIsTheLoopbackPortThePeersKnowUnlessTheEnvironmentNamesAnother)
{
    // Nothing is bound here: the default port may be held by a client running on this machine.
    EXPECT_STREQ(client::ZmqPublisher::defaultAddress, "tcp://127.0.0.1:7865");
    // 65535 is the highest port and is taken, while 65536 falls back to the default with a
    // warning. Port 0 is accepted as it stands. A full address is refused, since the variable
    // holds a port only.
    const struct {
        const char* value; // nullptr: unset
        std::string address;
        bool warned;
    } cases[] = {
        {nullptr, "tcp://127.0.0.1:7865", false},
        {"0", "tcp://127.0.0.1:0", false},
        {"17865", "tcp://127.0.0.1:17865", false},
        {"65535", "tcp://127.0.0.1:65535", false},
        {"", "tcp://127.0.0.1:7865", true},
        {"-1", "tcp://127.0.0.1:7865", true},
        {"65536", "tcp://127.0.0.1:7865", true},
        {"0.0.0.0:7865", "tcp://127.0.0.1:7865", true},
    };
    for (const auto& c : cases) {
        // A row counts as warned if the log holds any line at all, so lines of the row before must
        // be gone.
        LogCapture::clear();
        if (c.value)
            qputenv(client::ZmqPublisher::portVariable, c.value);
        else
            qunsetenv(client::ZmqPublisher::portVariable);
        EXPECT_EQ(client::ZmqPublisher::configuredAddress(), c.address) << (c.value ? c.value : "unset");
        EXPECT_EQ(!LogCapture::lines().empty(), c.warned) << (c.value ? c.value : "unset");
    }
}

TEST_F(Publisher, TwoPublishersOnAFreePortEachBindOneOfTheirOwnAndReachTheirSubscribers)
{
    // Port 0 leaves the choice to the system, so two publishers can live side by side. The
    // endpoint then has to name the port really bound, as subscribers connect to it.
    client::ZmqPublisher first("tcp://127.0.0.1:0");
    client::ZmqPublisher second("tcp://127.0.0.1:0");
    ASSERT_TRUE(first.isBound());
    ASSERT_TRUE(second.isBound());
    EXPECT_NE(first.endpoint(), second.endpoint());
    EXPECT_EQ(first.endpoint().rfind("tcp://127.0.0.1:", 0), 0u) << first.endpoint();
    EXPECT_NE(first.endpoint(), "tcp://127.0.0.1:0");

    Subscriber firstSubscriber(first.endpoint());
    Subscriber secondSubscriber(second.endpoint());
    EXPECT_EQ(firstSubscriber.join([&] { first.send("first"); }), std::optional<std::string>("first"));
    EXPECT_EQ(secondSubscriber.join([&] { second.send("second"); }), std::optional<std::string>("second"));
    EXPECT_TRUE(warnings().empty());
}
