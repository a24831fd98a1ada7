#include "TrovaFixture.h"

#include <filesystem>

namespace zel::trova::test {
namespace {

// Shutdown before the worker ever started (no initialize): no join, the queue goes to the cache,
// trimmed to the newest 1500 events without keeping any run in part.
TEST_F(TrovaTest, CacheKeepsTheNewestEventsAndWholeRunsOwnerOnly)
{
    setCacheFile(cachePath, 1500);
    setSendApplicationEnd(false);
    for (int n = 1; n <= 1600; ++n) {
        Event event = numbered(n);
        event.setProperty("Session ID", Value(std::int64_t(n < 100 ? 3 : n <= 130 ? 7
                                                                                  : 9)));
        track(std::move(event));
    }
    const auto started = std::chrono::steady_clock::now();
    shutdown();
    // No worker to join: nothing near the 10 s upload wait, with a margin for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    const nlohmann::json cached = cacheFile();
    ASSERT_EQ(cached.size(), 1470u);
    EXPECT_EQ(cached.front()["properties"]["n"], 131);
    EXPECT_EQ(cached.back()["properties"]["n"], 1600);
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(cachePath).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Written beside and renamed over: no temporary file stays behind.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(cachePath).parent_path()))
        entries += entry.path().filename().string().rfind("trova_cache", 0) == 0 ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST_F(TrovaTest, CacheWithoutSessionRunTrimsToTheLimitOnly)
{
    setCacheFile(cachePath, 3);
    setSendApplicationEnd(false);
    for (int n = 1; n <= 5; ++n)
        track(numbered(n)); // no "Session ID": the extension stops at once
    shutdown();
    EXPECT_EQ(eventNames(cacheFile()), (std::vector<std::string>{"Step 3", "Step 4", "Step 5"}));
}

struct CacheFileCase {
    const char* name;
    std::string content;
    std::vector<std::string> loaded;
};

std::string validEvent(int n)
{
    return R"({"event":"Step","properties":{"n":)" + std::to_string(n) + R"(,"Was cached":0}})";
}

class CacheLoad : public TrovaTest, public ::testing::WithParamInterface<CacheFileCase> {};

TEST_P(CacheLoad, OnlyValidEventsLoadAndTheFileStays)
{
    const CacheFileCase& row = GetParam();
    ASSERT_TRUE(zel::test::writeFile(cachePath, row.content));
    service.holdConfiguration(true); // the worker stays unstarted: everything ends in the cache
    start();
    EXPECT_EQ(zel::test::readFile(cachePath), row.content);
    shutdown();

    const nlohmann::json cached = cacheFile();
    std::vector<std::string> expected = row.loaded;
    expected.push_back("Application start");
    EXPECT_EQ(eventNames(cached), expected);
    for (std::size_t i = 0; i < cached.size(); ++i)
        EXPECT_EQ(cached[i]["properties"]["Was cached"], i < row.loaded.size() ? 1 : 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Files, CacheLoad,
    ::testing::Values(CacheFileCase{"Valid", "[" + validEvent(1) + "," + validEvent(2) + "]", {"Step 1", "Step 2"}},
        CacheFileCase{"NotJson", "[{\"event\":", {}},
        CacheFileCase{"Object", validEvent(1), {}},
        CacheFileCase{"Empty", "", {}},
        CacheFileCase{"NonEvents",
            "[" + validEvent(1) + R"(,5,"text",{"event":"","properties":{}},{"event":"X","properties":[]},)"
                + R"({"properties":{}},)" + validEvent(2) + "]",
            {"Step 1", "Step 2"}},
        CacheFileCase{"TooLarge", "[" + validEvent(1) + std::string(16 * 1024 * 1024, ' ') + "]", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrovaTest, UploadInFlightAtShutdownEndsInTheCache)
{
    service.setStallTime(10s);
    service.planAnswers({Answer::Ok, Answer::Stall});
    service.setConfiguration(configurationFile(service.uploadUrl()));
    service.holdConfiguration(true);
    StartOptions options = fastOptions();
    options.uploadWait = 300ms;
    startWith(options);
    track(numbered(1));
    service.holdConfiguration(false);
    ASSERT_TRUE(service.waitForUploads(2, 5s));

    const auto started = std::chrono::steady_clock::now();
    shutdown();
    const auto took = std::chrono::steady_clock::now() - started;
    // Far below the endpoint's 10 s stall: shutdown waits at most the upload wait, not the reply.
    // The margin is for a loaded machine; the time itself is the benchmark's to report.
    EXPECT_LT(took, 5s);
    EXPECT_EQ(eventNames(cacheFile()), (std::vector<std::string>{"Application start", "Step 1"}));
}

struct UnusableAddressCase {
    const char* name;
    const char* stored; // the stored configuration; nullptr: none
};

class UnusableAddress : public TrovaTest, public ::testing::WithParamInterface<UnusableAddressCase> {};

// A default build asks no configuration and may have no usable upload address: with the
// production upload wait, the pass that cannot post must not hold the shutdown for that wait.
TEST_P(UnusableAddress, ShutdownIsPromptAndKeepsTheEvents)
{
    if (GetParam().stored)
        writeRegistryText("Orvane", "trova-configuration", GetParam().stored);
    StartOptions options; // production timings
    options.configurationUrl.clear();
    startWith(options);
    track(numbered(1));

    const auto started = std::chrono::steady_clock::now();
    shutdown();
    // Far below the 10 s upload wait even on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(eventNames(cacheFile()), (std::vector<std::string>{"Application start", "Step 1"}));
    EXPECT_TRUE(service.uploads().empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, UnusableAddress,
    ::testing::Values(UnusableAddressCase{"NothingStored", nullptr}, UnusableAddressCase{"StoredEmpty", "3 "},
        UnusableAddressCase{"StoredPlainHttpElsewhere", "3 http://192.0.2.1/track"},
        UnusableAddressCase{"StoredRelative", "3 /track"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zel::trova::test
