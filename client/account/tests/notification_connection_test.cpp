/*
 * Checks the facade's connection to the notification service: when it opens, how frames travel in
 * both directions, and when it reconnects or gives up. Connecting runs in the background, so a
 * test waits for the service's handshake or connection count, lets remaining work settle and only
 * then asserts that nothing more happened. Results come from the service's counters, the
 * recorder's events and the log, where failed attempts and sends appear.
 */
#include "FacadeFixture.h"

#include <algorithm>

using namespace facadetest;

namespace {

// Counts matching lines, not occurrences: a line containing the text twice counts once.
int logged(const std::string& text)
{
    const auto lines = LogCapture::lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// Logged when an attempt finds nobody signed in, which is also how a chain of reconnects ends.
const char* const kNoSession = "Connection to notification service aborted, no active session found";

} // namespace

class Notifications : public FacadeFixture {
protected:
    // Connected and seen as open by the service, with no attempt left running.
    void connectOnce()
    {
        impl().connectToNotificationService();
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(waitFor([&] { return service->openNotificationConnections() == 1; }));
        settle();
    }
};

TEST_F(Notifications, WithoutASessionNothingIsOpened)
{
    impl().connectToNotificationService();
    settle();
    EXPECT_EQ(logged(kNoSession), 1);
    EXPECT_EQ(service->notificationHandshakes(), 0);
}

TEST_F(Notifications, FramesPushedRightAfterTheHandshakeArriveInOrderAndDecoded)
{
    signIn();
    std::vector<std::string> frames;
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        // The bytes are the UTF-8 forms of ü and €, two and three bytes long, so a byte-by-byte
        // conversion to text would be noticed.
        frames.push_back("Nachricht " + std::to_string(i) + " \xC3\xBC\xE2\x82\xAC");
        expected << "notification " + QString::fromStdString(frames.back());
    }
    // Has to be set before connecting, because the frames are sent as part of accepting the
    // handshake.
    service->pushOnNotificationHandshake(frames);
    impl().connectToNotificationService();
    ASSERT_TRUE(waitFor([&] { return recorder->count("notification") == 40; }));
    EXPECT_EQ(recorder->events().filter(QRegExp("^notification ")), expected);
    EXPECT_EQ(expected.first(), QString::fromUtf8("notification Nachricht 0 \u00FC\u20AC"));
}

TEST_F(Notifications, EveryCloseReconnectsWhileSignedInAndAfterSignOutTheChainStops)
{
    signIn();
    service->closeNewNotificationConnections(true);
    impl().connectToNotificationService();
    // Every new connection is closed straight away, so each handshake after the first is a
    // reconnect; ten of them show that the chain does not stop after a few.
    ASSERT_TRUE(waitFor([&] { return service->notificationHandshakes() >= 10; }));
    service->closeNewNotificationConnections(false);
    ASSERT_TRUE(waitFor([&] { return service->openNotificationConnections() == 1; }));
    settle();

    // A close by the client itself reconnects too, as long as the session is active.
    const int beforeDisconnect = service->notificationHandshakes();
    impl().disconnectFromNotificationService();
    ASSERT_TRUE(waitFor([&] { return service->notificationHandshakes() == beforeDisconnect + 1; }));
    ASSERT_TRUE(waitFor([&] { return service->openNotificationConnections() == 1; }));
    settle();

    impl().logOut();
    // Taken after the sign-out, so any later handshake would be a reconnect without a session.
    const int handshakes = service->notificationHandshakes();
    service->closeNotificationConnections();
    // The close still triggers an attempt, but it finds no session, writes this line and ends the
    // chain.
    ASSERT_TRUE(waitFor([&] { return logged(kNoSession) == 1; }));
    settle();
    EXPECT_EQ(service->notificationHandshakes(), handshakes);
    EXPECT_EQ(service->openNotificationConnections(), 0);
}

TEST_F(Notifications, TwoAttemptsAtOnceLeaveOneConnectionAndEachFrameArrivesOnce)
{
    signIn();
    impl().connectToNotificationService();
    impl().connectToNotificationService();
    // Both attempts reach the service, and one connection then replaces the other.
    ASSERT_TRUE(waitFor([&] { return service->notificationHandshakes() == 2; }));
    settle();
    ASSERT_TRUE(waitFor([&] { return service->openNotificationConnections() == 1; }));
    for (int i = 0; i < 5; ++i)
        service->pushNotification("frame " + std::to_string(i));
    // If both connections still delivered, the five frames would arrive as ten.
    ASSERT_TRUE(waitFor([&] { return recorder->count("notification") == 5; }));
    // Nothing more comes: no second copy of a frame, no attempt queued by the replaced connection.
    QTest::qWait(200);
    settle();
    EXPECT_EQ(recorder->count("notification"), 5);
    EXPECT_EQ(service->notificationHandshakes(), 2);
    EXPECT_EQ(service->openNotificationConnections(), 1);
}

TEST_F(Notifications, MessagesAreSentOnTheConnectionAndASendWithoutOneIsOnlyLogged)
{
    impl().sendNotificationMessage("too early");
    settle();
    EXPECT_EQ(logged("Error while sending a message to the notification service:"), 1);

    signIn();
    connectOnce();
    impl().sendNotificationMessage("hello \xC3\xA9");
    settle();
    ASSERT_TRUE(waitFor([&] { return service->notificationFramesReceived().size() == 1; }));
    EXPECT_EQ(service->notificationFramesReceived().front(), "hello \xC3\xA9");
    // One line for two sends: the early one without a connection must not be logged as sent.
    EXPECT_EQ(logged("Sent message: "), 1);
}

TEST_F(Notifications, AddressThatCouldLeakTheTokenFailsTheAttemptBeforeAnythingIsSent)
{
    signIn();
    // The first address is an unencrypted one on a host other than this machine, the second is
    // local but does not have a websocket scheme.
    for (const char* url : {"ws://192.0.2.1:9/notifications", "http://127.0.0.1:9/notifications"}) {
        SCOPED_TRACE(url);
        // The log keeps the entry of the first address, so the second round is measured as a
        // difference.
        const int before = logged("Error while connecting to notification service: ");
        configuration->setWebsocketUrl(url);
        impl().connectToNotificationService();
        settle();
        EXPECT_EQ(logged("Error while connecting to notification service: "), before + 1);
    }
    EXPECT_EQ(service->notificationHandshakes(), 0);
    // The entry goes in the task's on-done step, which runs just after its result is there.
    EXPECT_TRUE(waitFor([&] { return facade().taskRegistry().size() == 0; }));
}
