/*
 * Checks how requests end when the exchange itself goes wrong or is cut short: refused
 * connections, time-outs, cancelling, clear-text targets and a bad proxy address, plus when the
 * done callback runs.
 */
#include "ServiceFixture.h"

using namespace sdktest;

class Transport : public ServiceFixture {
};

TEST_F(Transport, RefusedConnectionIsANetworkError)
{
    // Taken before the stop, so that the settings still name the port that has just been closed.
    sdk::ConnectionSettings s = settings();
    service->stop();
    sdk::Client closed(applicationToken, s);
    sdk::Exception e = failureOf([&] { closed.allResources()->result(); });
    EXPECT_EQ(e.code, 4);
    EXPECT_STREQ(e.what(), "network error has occurred");
}

TEST_F(Transport, TimeOutIsANetworkError)
{
    service->control().delayReplies(dev::endpoint::allResources, std::chrono::milliseconds(3000));
    sdk::ConnectionSettings s = settings();
    // That is 0.3 seconds against a reply held for 3, so the time-out comes first by a wide
    // margin.
    s.timeout = 300000; // microseconds
    sdk::Client impatient(applicationToken, s);
    EXPECT_EQ(failureOf([&] { boundedResult(impatient.allResources()); }).code, 4);
}

TEST_F(Transport, CancellationBeforeAndDuringTheExchange)
{
    service->control().delayReplies(dev::endpoint::allResources, std::chrono::milliseconds(2000));
    auto during = client().allResources();
    // Waiting for the call to arrive makes sure that cancel() meets a running exchange.
    ASSERT_TRUE(waitUntil([&] { return service->callCount(dev::endpoint::allResources) != 0; }));
    during->cancel();
    // Repeating the cancel must change nothing.
    during->cancel();
    sdk::Exception e = failureOf([&] { boundedResult(during); });
    EXPECT_EQ(e.code, 10);
    EXPECT_EQ(e.text, sdk::cancelledText());
    EXPECT_NE(e.text.find(">contact support</a> if the problem persists"), std::string::npos);

    // Cancelling after the end leaves the value readable.
    service->control().delayReplies(dev::endpoint::allResources, std::chrono::milliseconds(0));
    auto finished = client().allResources();
    EXPECT_EQ(finished->result().size(), 2u);
    finished->cancel();
    EXPECT_EQ(finished->result().size(), 2u);
}

TEST_F(Transport, OnDoneCallbackRunsOnceWhenSetBeforeOrAfterTheEnd)
{
    for (bool setLate : {false, true}) {
        SCOPED_TRACE(setLate);
        auto task = client().allResources();
        std::atomic<int> calls{0};
        if (setLate)
            task->result();
        task->setOnDoneCallback([&calls] { ++calls; });
        EXPECT_TRUE(task->hasOnDoneCallback());
        task->result();
        // The callback may still be running when result() returns, so its effect is awaited before
        // counting.
        waitUntil([&] { return calls != 0; });
        EXPECT_EQ(calls, 1);
        // A callback set after an earlier one has run must not be called in its place.
        task->setOnDoneCallback([&calls] { ++calls; });
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(Transport, BearerTokensNeverTravelInClearToAnotherHost)
{
    sdk::ConnectionSettings s = settings();
    s.host = "192.0.2.10"; // a documentation address: nothing may be sent there
    sdk::Client remote(applicationToken, s);
    sdk::Exception e = failureOf([&] { remote.allResources()->result(); });
    // Code 1 and not the network error 4: the request is refused before a connection is tried.
    EXPECT_EQ(e.code, 1);
    EXPECT_NE(e.text.find("https"), std::string::npos);
}

TEST_F(Transport, InvalidProxyUriIsCodeOne)
{
    sdk::ConnectionSettings s = settings();
    // The space makes the host invalid. The client is built outside failureOf(), so the fault must
    // not surface before the request.
    s.proxyUri = "http://bad proxy:80";
    sdk::Client proxied(applicationToken, s);
    EXPECT_EQ(failureOf([&] { proxied.allResources()->result(); }).code, 1);
}
