/*
 * Checks the session object without a service: tokens start empty, copies share one state, and a
 * running refresh holds back readers of the access token until setTokens() supplies the new one.
 */
#include "sdk/Session.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using zel::cloud::sdk::Session;

TEST(Session, NewSessionIsEmptyAndDoesNotBlock)
{
    Session session;
    EXPECT_EQ(session.accessToken(), "");
    EXPECT_EQ(session.refreshToken(), "");
    EXPECT_TRUE(session.accessTokenAsync().is_done());
}

TEST(Session, CopiesShareTokensAndOneRefreshAtATime)
{
    Session original;
    Session copy = original;
    EXPECT_TRUE(copy.beginRefresh());
    EXPECT_FALSE(original.beginRefresh());

    auto blocked = std::async(std::launch::async, [&original] { return original.accessToken(); });
    auto pending = original.accessTokenAsync();
    // Both ways of reading must wait here, the blocking call and the task.
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(pending.is_done());

    copy.setTokens("new-access", "refresh");
    EXPECT_EQ(blocked.get(), "new-access");
    EXPECT_EQ(pending.get(), "new-access");
    EXPECT_EQ(original.refreshToken(), "refresh");
    // setTokens() ended the first refresh, so the next one may begin.
    EXPECT_TRUE(original.beginRefresh());
}

TEST(Session, AssignmentMakesTheTargetShareTheSource)
{
    Session signedIn;
    signedIn.setTokens("a", "r");
    Session facade;
    facade = signedIn;
    signedIn.setTokens("b", "r");
    EXPECT_EQ(facade.accessToken(), "b");
}
