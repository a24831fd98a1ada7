/*
 * Checks how running requests are registered, numbered, removed and cancelled. A task gets an id
 * when it is added and leaves the registry once it is done, which the registry learns through the
 * task's on-done callback. The first two tests use a registry of their own; the last one goes
 * through the facade and holds replies back at the service, so that requests are surely still open
 * when they are cancelled.
 */
#include "FacadeFixture.h"

#include "TaskRegistry.h"
#include "sdk/Client.h"

#include <chrono>

using namespace facadetest;

namespace {

// The tests use the returned client as a temporary, so the task it starts goes on after the client
// is gone.
sdk::Client clientFor(const dev::DevService& service)
{
    sdk::ConnectionSettings settings;
    settings.scheme = "http";
    settings.host = "127.0.0.1";
    settings.port = service.port();
    return sdk::Client("orvane-dev-application-token", settings);
}

} // namespace

class Registry : public FacadeFixture {
};

TEST_F(Registry, FinishedTaskIsRemovedAtOnceAndIdsKeepCountingAfterCancellingNothing)
{
    client::TaskRegistry registry;
    auto first = clientFor(*service).allResources();
    // Waits for the end, so the task is already done when it is added. It must not stay in the
    // registry, yet it uses up id 1.
    first->result();
    registry.add(first);
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_EQ(registry.lastId(), 1u);

    // Cancelling an empty registry neither takes an id nor starts the count again, so the next
    // task gets 2.
    registry.cancelAll();
    auto second = clientFor(*service).allResources();
    registry.add(second);
    second->result();
    EXPECT_TRUE(waitFor([&] { return registry.size() == 0; }));
    EXPECT_EQ(registry.lastId(), 2u);
}

TEST_F(Registry, TaskWithAnOnDoneCallbackIsRefused)
{
    client::TaskRegistry registry;
    auto task = clientFor(*service).allResources();
    task->setOnDoneCallback([] {});
    try {
        registry.add(task);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Task must not have an onDoneCallback.");
    }
    EXPECT_EQ(registry.size(), 0u);
    // The refusal comes before an id is given out.
    EXPECT_EQ(registry.lastId(), 0u);
    task->result();
}

TEST_F(Registry, CancellingAllEndsHeldRequestsAndThoseWaitingForARefreshAtOnce)
{
    signIn();
    // Far beyond the bound below: only the cancel can end these requests in time.
    service->control().delayReplies(dev::endpoint::fullProducts, std::chrono::seconds(30));
    service->control().delayReplies(dev::endpoint::refreshToken, std::chrono::seconds(30));
    const auto type = sdk::ProductDownloadMetadataRequest::FullProducts;
    impl().startProductDownloadInformationRetrieval(zel::commons::UPID::fromString(grainfield), type);
    impl().startProductDownloadInformationRetrieval(zel::commons::UPID::fromString(lowtide), type);
    ASSERT_TRUE(waitFor([&] { return service->callCount(dev::endpoint::fullProducts) == 2; }));

    // Makes the next request ask for a new token first, and that reply is held back as well.
    service->expireAccessTokensNow();
    impl().startOwnedProductsRetrieval();
    ASSERT_TRUE(waitFor([&] { return service->callCount(dev::endpoint::refreshToken) == 1; }));
    // These wait for that refresh before they are sent.
    impl().startOwnedProductsRetrieval();
    impl().startFeatureTogglesRetrieval();
    // Two downloads, the request that started the refresh and the two waiting for it make five.
    ASSERT_TRUE(waitFor([&] { return facade().taskRegistry().size() == 5; }));

    const auto started = std::chrono::steady_clock::now();
    impl().cancelAllTasks();
    EXPECT_TRUE(facade().threadPool().waitForDone(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    QCoreApplication::processEvents();
    // The entry goes in the task's on-done step, which runs just after its result is there.
    EXPECT_TRUE(waitFor([&] { return facade().taskRegistry().size() == 0; }));
    // Each of the two held downloads reports its cancelling as a failure, while the cancelled
    // product lists deliver no result.
    EXPECT_EQ(recorder->count("downloadInformationFailure"), 2);
    EXPECT_EQ(recorder->count("ownedProducts"), 0);
}
