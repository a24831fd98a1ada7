/*
 * Follows events from the queue to the service and, when sending fails, back to the cache. Holding
 * the configuration lets a test fill the queue before the worker starts, which makes the batches
 * predictable; releasing it sets off the alias and then the batches. Planned answers and held
 * uploads decide when and how an attempt fails. After shutdown the cache file shows what was not
 * delivered and in which order.
 */
#include "TrovaFixture.h"

#include <gp/Text.h>

#include <optional>

namespace zel::trova::test {
namespace {

std::string serialised(const nlohmann::json& json)
{
    // A plain dump() would throw on text that is not valid UTF-8; this form puts U+FFFD in place
    // of the bad bytes.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST_F(TrovaTest, OneAliasThenBatchesOfFiftyInQueueOrder)
{
    service.holdConfiguration(true);
    start(0, true);
    // Together with "Application start" these 119 events make 120, so 4 uploads are due: the alias
    // and batches of 50, 50 and 20.
    for (int n = 1; n < 120; ++n) {
        Event event = numbered(n);
        if (n == 7)
            event.setProperty("Package name", Value("Bass \xff\xfe"));
        ASSERT_TRUE(track(std::move(event)));
    }
    service.holdConfiguration(false);
    ASSERT_TRUE(service.waitForUploads(4, 10s));
    const auto uploads = service.uploads();
    // Nothing may follow once the queue is empty, neither an empty batch nor a second alias.
    ASSERT_FALSE(service.waitForUploads(5, 300ms));

    for (const auto& upload : uploads) {
        EXPECT_EQ(upload.contentType, "text/plain; charset=utf-8");
        ASSERT_FALSE(upload.decoded.is_null());
        // Keys ascending, compact, Base64 not URL-encoded: the body is exactly what this gives.
        const std::string json = serialised(upload.decoded);
        EXPECT_EQ(upload.body, "ip=1&data=" + base64Encode(json.data(), json.size()));
    }

    const nlohmann::json& alias = uploads[0].decoded;
    ASSERT_TRUE(alias.is_object());
    EXPECT_EQ(alias["event"], "$create_alias");
    const nlohmann::json& aliasProperties = alias["properties"];
    EXPECT_EQ(aliasProperties.size(), 3u);
    EXPECT_EQ(aliasProperties["alias"], userId().second);
    EXPECT_EQ(aliasProperties["token"], kDefaultToken);
    const std::string distinct = aliasProperties["distinct_id"];
    EXPECT_EQ(distinct.substr(0, 5), "ALIAS");
    EXPECT_EQ(distinct.size(), 5u + 36u);

    std::vector<std::string> names;
    const std::vector<std::size_t> sizes = {50, 50, 20};
    for (std::size_t i = 1; i < 4; ++i) {
        const nlohmann::json& batch = uploads[i].decoded;
        ASSERT_TRUE(batch.is_array());
        EXPECT_EQ(batch.size(), sizes[i - 1]);
        for (const auto& event : batch) {
            const nlohmann::json& properties = event["properties"];
            EXPECT_EQ(properties["token"], kDefaultToken);
            // Numbers of different types compare equal in this library, so the comparison with 0
            // alone would let 0.0 pass. The disk size below is checked the other way round: it
            // must be written with a fraction even when it is whole.
            EXPECT_TRUE(properties["Was cached"].is_number_unsigned());
            EXPECT_EQ(properties["Was cached"], 0);
            EXPECT_EQ(properties["OS name"], "windows");
            EXPECT_EQ(properties["TROVA version"], "1.3.4");
            EXPECT_EQ(properties["App flavour"], "Productive");
            EXPECT_EQ(properties["App version build"], 4);
            EXPECT_EQ(properties["Hashing"], "machine");
            EXPECT_EQ(properties["distinct_id"], userId().second);
            EXPECT_TRUE(properties["GPU names"].is_array());
            EXPECT_TRUE(properties["Disk free (GiB)"].is_number_float());
        }
        for (const auto& name : eventNames(batch))
            names.push_back(name);
    }
    ASSERT_EQ(names.size(), 120u);
    EXPECT_EQ(names.front(), "Application start");
    for (int n = 1; n < 120; ++n)
        EXPECT_EQ(names[n], "Step " + std::to_string(n));
    // "Step 7" sits at index 7 because "Application start" takes index 0. Each of its two bad
    // bytes has become one U+FFFD, which is the three bytes EF BF BD.
    EXPECT_EQ(uploads[1].decoded[7]["properties"]["Package name"], "Bass \xEF\xBF\xBD\xEF\xBF\xBD");
    // The first and the last event of the run share one session, across batches.
    EXPECT_EQ(uploads[1].decoded[0]["properties"]["Session ID"], uploads[3].decoded[19]["properties"]["Session ID"]);
}

struct FailureCase {
    const char* name;
    bool addressKnown;
    Answer aliasAnswer;
    std::optional<Answer> batchAnswer; // none: no batch may be sent at all
};

class UploadFailure : public TrovaTest, public ::testing::WithParamInterface<FailureCase> {};

// A failed batch goes back behind what was queued meanwhile and loses its token; a failed alias
// or an unusable address holds everything back. Nothing is lost: it all reaches the cache.
TEST_P(UploadFailure, EventsGoBackBehindNewerOnesWithoutToken)
{
    const FailureCase& row = GetParam();
    service.setStallTime(5s);
    if (row.addressKnown)
        service.setConfiguration(configurationFile(service.uploadUrl()));
    service.holdConfiguration(true);
    StartOptions options = fastOptions();
    // A held upload uses up this wait too, so it is longer than the usual 400 ms to leave time for
    // queueing "Step 4". It stays below the 5 s stall, so a stalled answer still comes too late.
    options.uploadWait = 1000ms;
    startWith(options);
    for (int n = 1; n <= 3; ++n)
        track(numbered(n));
    // Answers are used up in the order of the uploads: first the alias, then the batch.
    std::vector<Answer> plan = {row.aliasAnswer};
    if (row.batchAnswer)
        plan.push_back(*row.batchAnswer);
    service.planAnswers(plan);
    service.setDefaultAnswer(Answer::Unavailable); // later attempts fail as well
    // Must come before the configuration is released, or the first upload could be answered before
    // the test is ready for it.
    service.holdUploads(true);
    service.holdConfiguration(false);

    std::vector<std::string> expected;
    if (row.batchAnswer) {
        ASSERT_TRUE(service.waitForUploads(1, 5s));
        service.releaseUploads(1);
        ASSERT_TRUE(service.waitForUploads(2, 5s));
        track(numbered(4)); // newer than the batch in flight
        service.releaseUploads(1);
        // "Step 4" was alone in the queue when the batch of four failed, so the batch lands behind
        // it.
        expected = {"Step 4", "Application start", "Step 1", "Step 2", "Step 3"};
    } else {
        if (row.addressKnown) {
            ASSERT_TRUE(service.waitForUploads(1, 5s));
            service.releaseUploads(1);
        }
        // Waits longer than the 1 s upload wait, so an alias attempt has ended by then; the 60 s
        // pause keeps a second one away.
        EXPECT_FALSE(service.waitForUploads(2, 1200ms)); // the batch stays back
        // Opened before the next event, so that the new alias attempt is refused at once and
        // shutdown needn't wait for it.
        service.holdUploads(false);
        track(numbered(4)); // ends the pause: the alias is tried again
        // These events never left the queue, so they keep their order.
        expected = {"Application start", "Step 1", "Step 2", "Step 3", "Step 4"};
    }
    shutdown();

    std::size_t batches = 0;
    for (const auto& upload : service.uploads())
        batches += upload.decoded.is_array() ? 1 : 0;
    // Counted after shutdown: the failed batch must not be sent a second time on the way out
    // either.
    EXPECT_EQ(batches, row.batchAnswer ? 1u : 0u);
    EXPECT_EQ(service.uploads().empty(), !row.addressKnown);
    const nlohmann::json cached = cacheFile();
    EXPECT_EQ(eventNames(cached), expected);
    for (const auto& event : cached)
        EXPECT_FALSE(event["properties"].contains("token")) << event.dump();
}

INSTANTIATE_TEST_SUITE_P(Failures, UploadFailure,
    ::testing::Values(FailureCase{"Status503", true, Answer::Ok, Answer::Unavailable},
        FailureCase{"WaitExceeded", true, Answer::Ok, Answer::Stall},
        FailureCase{"ConnectionClosed", true, Answer::Ok, Answer::Close},
        FailureCase{"AliasRefused", true, Answer::Unavailable, std::nullopt},
        FailureCase{"NoAddressYet", false, Answer::Ok, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrovaTest, NewEventEndsThePauseAfterAFailure)
{
    service.planAnswers({Answer::Ok, Answer::Unavailable});
    service.holdConfiguration(true);
    start();
    track(numbered(1));
    service.holdConfiguration(false);
    ASSERT_TRUE(service.waitForUploads(2, 5s));

    // The pause is a minute; each event queued during it wakes the worker. An event may land
    // before the pause has begun, so keep queueing until the next attempt shows.
    bool retried = false;
    // Uploads 1 and 2 are the alias and the failed batch, so the third is the retry. The loop
    // gives up after 38 tries of 100 ms, about 4 s, far less than the pause of a minute.
    for (int n = 2; n < 40 && !retried; ++n) {
        track(numbered(n));
        retried = service.waitForUploads(3, 100ms);
    }
    ASSERT_TRUE(retried);
    const auto names = eventNames(service.uploads()[2].decoded);
    // The failed batch returns behind newer events, and how many came first depends on timing, so
    // only presence is checked and not position.
    EXPECT_NE(std::find(names.begin(), names.end(), "Application start"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Step 1"), names.end());
}

// An event's own value wins over a common one, whether that is fixed or generated. The client is
// never initialized here, so no "Application start" joins the two events and shutdown writes them
// straight to the cache.
TEST_F(TrovaTest, EventKeepsItsOwnValueOfACommonProperty)
{
    setCacheFile(cachePath, 1500);
    setSendApplicationEnd(false);
    setSuperProperty("Colour", Value("blue"));
    setDynamicSuperProperty("Shade", [] { return Value("generated"); });
    setSuperProperty("Kind", Value("static"));
    setDynamicSuperProperty("Kind", [] { return Value("dynamic"); }); // replaces the static one

    Event own("Own");
    own.setProperty("Colour", Value("red"));
    own.setProperty("Shade", Value("dark"));
    track(std::move(own));
    track(Event("Plain"));
    shutdown();

    const nlohmann::json cached = cacheFile();
    ASSERT_EQ(cached.size(), 2u);
    EXPECT_EQ(cached[0]["properties"]["Colour"], "red");
    EXPECT_EQ(cached[0]["properties"]["Shade"], "dark");
    EXPECT_EQ(cached[1]["properties"]["Colour"], "blue");
    EXPECT_EQ(cached[1]["properties"]["Shade"], "generated");
    EXPECT_EQ(cached[1]["properties"]["Kind"], "dynamic");
}

} // namespace
} // namespace zel::trova::test
