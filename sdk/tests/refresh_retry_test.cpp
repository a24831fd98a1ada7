#include "ServiceFixture.h"

#include "sdk/ApiException.h"

#include "velmo/api/proto/response.pb.h"

#include <pplx/threadpool.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace sdktest;

namespace {

// A small task pool makes "more requests than threads" cheap to reach.
constexpr std::size_t poolSize = 4;
const bool poolSized = (crossplat::threadpool::initialize_with_threads(poolSize), true);

std::vector<unsigned char> expiredBody()
{
    zel::cloud::api::base::ErrorResponse response;
    auto* head = response.mutable_response_head();
    head->set_id("h");
    head->set_timestamp(1.0);
    head->set_status(zel::cloud::api::base::ResponseHead::ERROR);
    head->mutable_error_message()->mutable_error()->set_id("base-token_expired_error");
    std::vector<unsigned char> bytes(response.ByteSizeLong());
    response.SerializeToArray(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

} // namespace

class RefreshRetry : public ServiceFixture {
protected:
    std::vector<std::shared_ptr<sdk::OwnedProductsTaskImpl>> ownedProductsRequests(sdk::Session& session, std::size_t n)
    {
        std::vector<std::shared_ptr<sdk::OwnedProductsTaskImpl>> tasks;
        for (std::size_t i = 0; i < n; ++i)
            tasks.push_back(client().ownedProducts(session));
        return tasks;
    }
};

TEST_F(RefreshRetry, ConcurrentExpiredRequestsShareOneRefreshEvenBeyondThePoolSize)
{
    ASSERT_TRUE(poolSized);
    for (std::size_t count : {std::size_t(3), 2 * poolSize}) {
        SCOPED_TRACE(count);
        sdk::Session session = signIn();
        const std::string oldAccess = session.accessToken();
        const std::string refresh = session.refreshToken();
        service->expireAccessTokensNow();
        service->control().resetCallCounts();
        // Every request of the burst reaches the service with the old token before the first
        // expiry answer goes back, so each one meets the expiry, however loaded the machine is.
        service->control().holdRepliesUntilCalled(dev::endpoint::ownedProducts, static_cast<int>(count),
            std::chrono::seconds(20));
        // Slow refreshes make the resends wait for the new token together.
        service->control().delayReplies(dev::endpoint::refreshToken, std::chrono::milliseconds(200));

        auto tasks = ownedProductsRequests(session, count);
        for (auto& task : tasks)
            EXPECT_EQ(boundedResult(task).size(), 2u);

        EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 1);
        EXPECT_EQ(service->callCount(dev::endpoint::ownedProducts), static_cast<int>(2 * count));
        EXPECT_NE(session.accessToken(), oldAccess);
        EXPECT_EQ(session.refreshToken(), refresh);
    }
}

TEST_F(RefreshRetry, RequestThatMeetsAnEarlierRefreshResendsWithoutRefreshingAgain)
{
    sdk::Session session = signIn();
    const std::string refresh = session.refreshToken();
    service->expireAccessTokensNow();
    service->control().resetCallCounts();
    service->control().delayReplies(dev::endpoint::ownedProducts, std::chrono::milliseconds(200));

    auto task = client().ownedProducts(session);
    // Another party refreshes the session while the request is on its way (it has arrived with
    // the old token and its answer is held back).
    waitUntil([&] { return service->callCount(dev::endpoint::ownedProducts) >= 1; }, std::chrono::seconds(20));
    ASSERT_TRUE(session.beginRefresh());
    sdk::Session refreshed = client().refreshToken(refresh)->result();
    session.setTokens(refreshed.accessToken(), refreshed.refreshToken());

    EXPECT_EQ(boundedResult(task).size(), 2u);
    EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 1);
    EXPECT_EQ(service->callCount(dev::endpoint::ownedProducts), 2);
    EXPECT_EQ(header(dev::endpoint::ownedProducts, "authorization"), "Bearer " + refreshed.accessToken());
    EXPECT_EQ(refreshed.refreshToken(), refresh);
}

TEST_F(RefreshRetry, RefusedRefreshFailsTheRefresherAndReleasesTheWaiters)
{
    sdk::Session session = signIn();
    service->expireAccessTokensNow();
    service->rejectAllRefreshTokens(true);
    // All three reach the service with the expired token before any answer goes back.
    service->control().holdRepliesUntilCalled(dev::endpoint::ownedProducts, 3, std::chrono::seconds(20));
    service->control().delayReplies(dev::endpoint::refreshToken, std::chrono::milliseconds(200));

    auto tasks = ownedProductsRequests(session, 3);
    int refused = 0;
    int expired = 0;
    for (auto& task : tasks) {
        try {
            boundedResult(task);
            ADD_FAILURE() << "a request succeeded with a refused refresh token";
        } catch (const sdk::ApiException& e) {
            EXPECT_EQ(e.errorId, "auth-invalid_refresh_token");
            ++refused;
        } catch (const sdk::Exception& e) {
            EXPECT_EQ(e.code, 8);
            ++expired;
        }
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(expired, 2);
    EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 1);
    EXPECT_EQ(session.accessToken(), "");
    EXPECT_EQ(session.refreshToken(), "");

    // Signed out for good: nothing is left to refresh with.
    EXPECT_THROW(client().ownedProducts(session)->result(), sdk::ApiException);
    EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 1);
}

TEST_F(RefreshRetry, AtMostOneResendPerRequest)
{
    sdk::Session session = signIn();
    // Every token, the refreshed one included, is expired on its first use.
    service->expireAccessTokensAfterUses(0);
    service->control().resetCallCounts();
    EXPECT_EQ(failureOf([&] { boundedResult(client().ownedProducts(session)); }).code, 8);
    EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 1);
    EXPECT_EQ(service->callCount(dev::endpoint::ownedProducts), 2);
}

TEST_F(RefreshRetry, TasksWithoutSessionPassTheExpiryOn)
{
    // Changelogs use the application token; a service that calls it expired is not refreshed.
    const sdk::ChangelogRequest request{sdk::UPID::fromString(grainfield), {}, {}};
    service->control().setCannedReply(dev::endpoint::changelogs, {401, expiredBody(), "application/x-protobuf", {}, {}});
    EXPECT_EQ(failureOf([&] { client().changelog(request)->result(); }).code, 8);
    EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 0);
}

TEST_F(RefreshRetry, SignOutDuringARequestIsSeenByItsRetry)
{
    sdk::Session facadeSession = signIn();
    service->expireAccessTokensNow();
    service->control().delayReplies(dev::endpoint::ownedProducts, std::chrono::milliseconds(200));
    auto task = client().ownedProducts(facadeSession);
    facadeSession = sdk::Session(); // sign-out replaces the facade's session object
    EXPECT_EQ(failureOf([&] { boundedResult(task); }).code, 8);
    EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 0);
}
