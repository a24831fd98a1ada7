/*
 * Covers what the client settles around its start: the user id, the machine id, the stored and
 * downloaded configuration, consent, the project token and the mark of an unfinished run. Tests
 * put registry values in place before the client starts, then compare the registry, the uploads or
 * the cache afterwards. Many hold the configuration reply, which keeps the worker from starting,
 * so that the events end in the cache where their order can be checked.
 */
#include "TrovaFixture.h"

#include <gp/Digest.h>

#include "testsupport/WaitUntil.h"

#include <functional>

namespace zel::trova::test {
namespace {

// Goes in front of the name as plain text. It must equal the client's own salt, or the ids
// computed here match none of the client's.
const std::string kSalt = "Tz3rWq8LmN5vKc2hYp6dBg==";

std::string idOf(const std::string& lowerCasedName)
{
    // The prefix of 3 characters and the 64 hex digits of a SHA-256 digest make the 67 characters
    // that the identity test expects.
    return "UID" + ZEL::GP::digestHexOfText(kSalt + lowerCasedName, ZEL::GP::DigestSha256);
}

struct IdentityCase {
    const char* name;
    std::function<void()> registry;
    std::string kind;
    std::string hashedName; // empty: the shared "trova-distinct-id"
};

class Identity : public TrovaTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(Identity, KindAndIdFollowTheKnownNames)
{
    const IdentityCase& row = GetParam();
    // Has to run before userId(), which reads these values.
    row.registry();
    const auto [kind, id] = userId();
    EXPECT_EQ(kind, row.kind);
    EXPECT_EQ(id.size(), 67u);
    std::string name = row.hashedName;
    if (name.empty()) {
        // Read only after userId(), because that call creates the id when none is stored. The 36
        // characters are a GUID with its hyphens.
        name = registryText("Shared", "trova-distinct-id");
        EXPECT_EQ(name.size(), 36u);
    }
    EXPECT_EQ(id, idOf(name));
    EXPECT_EQ(userId().second, id); // stable
}

// Only ASCII letters are lowered before hashing: the two bytes C3 96 stay as they are while "LAF"
// becomes "laf". "Alice" and "ALICE" therefore share one id.
INSTANTIATE_TEST_SUITE_P(Names, Identity,
    ::testing::Values(
        IdentityCase{"SignedInName", [] { TrovaTest::writeRegistryText("Orvane", "LastLoggedInUsername", "Alice"); },
            "user", "alice"},
        IdentityCase{"UpperCaseGivesTheSameId",
            [] { TrovaTest::writeRegistryText("Orvane", "LastLoggedInUsername", "ALICE"); }, "user", "alice"},
        IdentityCase{"NonAsciiBytesStay",
            [] { TrovaTest::writeRegistryText("Orvane", "LastLoggedInUsername", "\xC3\x96LAF"); }, "user",
            "\xC3\x96laf"},
        IdentityCase{"OlderToolsName",
            [] {
                TrovaTest::writeRegistryText("Orvane", "LastLoggedInUsername", "");
                TrovaTest::writeRegistryText("Praxide", "Username", "Bob");
            },
            "user", "bob"},
        IdentityCase{"NoNameMakesAMachineId", [] {}, "machine", ""},
        IdentityCase{"StoredMachineId",
            [] { TrovaTest::writeRegistryText("Shared", "trova-distinct-id", "0f0e0d0c-0b0a-4908-8706-050403020100"); },
            "machine", "0f0e0d0c-0b0a-4908-8706-050403020100"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrovaTest, MachineIdOfTheApplicationKeyMovesToTheSharedKey)
{
    writeRegistryText("Orvane", "trova-machine-id", "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
    service.holdConfiguration(true);
    start(0, true);
    // The mark is 1 while the client runs and goes back to 0 in shutdown; a 1 found at the next
    // start means that the run before never got that far.
    EXPECT_EQ(registryDword("Orvane", "trova-init"), 1u);
    shutdown();
    EXPECT_EQ(registryText("Shared", "trova-machine-id"), "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
    const nlohmann::json cached = cacheFile();
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0]["properties"]["TROVA machine id"], "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
    EXPECT_EQ(cached[0]["properties"]["Abnormal termination"], 0);
    EXPECT_EQ(registryDword("Orvane", "trova-init"), 0u);
}

struct ConfigurationCase {
    const char* name;
    std::string stored; // "" nothing; "U1" stands for the stored address
    std::string file; // "U2" stands for the downloaded address
    std::string afterwards; // the stored value afterwards, same placeholders
    const char* aliasPath; // where the first upload goes; null: nowhere
};

// The table of cases is built before a fixture exists, so it can't hold the service's address and
// uses placeholders instead. The search goes on behind the inserted text, so an address that
// contained its own placeholder would not be replaced without end.
std::string substituted(std::string text, const std::string& stored, const std::string& downloaded)
{
    for (auto [from, to] : {std::pair<std::string, std::string>{"U1", stored}, {"U2", downloaded}}) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

class RemoteConfiguration : public TrovaTest, public ::testing::WithParamInterface<ConfigurationCase> {};

TEST_P(RemoteConfiguration, StoredByTheVersionRule)
{
    const ConfigurationCase& row = GetParam();
    // Both addresses reach the same service and differ only in the query, so the path of the first
    // upload shows which one the client used.
    const std::string u1 = service.uploadUrl() + "?stored";
    const std::string u2 = service.uploadUrl() + "?downloaded";
    if (!row.stored.empty())
        writeRegistryText("Orvane", "trova-configuration", substituted(row.stored, u1, u2));
    service.setConfiguration(substituted(row.file, u1, u2));
    startWith(fastOptions());
    const std::string expected = substituted(row.afterwards, u1, u2);
    if (row.aliasPath) {
        // The first upload also shows that the choice of configuration is over, so the registry
        // can be compared right after it.
        ASSERT_TRUE(service.waitForUploads(1, 5s));
        EXPECT_EQ(service.uploads()[0].path, row.aliasPath);
    } else {
        // With no upload to wait for, the registry itself is polled. The result is not used here,
        // as the comparison below reports a timeout as a plain mismatch.
        zel::test::waitUntil([&] { return registryText("Orvane", "trova-configuration") == expected; });
    }
    EXPECT_EQ(registryText("Orvane", "trova-configuration"), expected);
}

// A download replaces the stored value when its version is at least as high: 6 against 7 keeps the
// stored one, 7 against 7 replaces it. A file that is refused counts as version 0 without an
// address, so it loses to a stored 7 but replaces a stored 0, leaving "0 " and nowhere to send.
INSTANTIATE_TEST_SUITE_P(Versions, RemoteConfiguration,
    ::testing::Values(
        ConfigurationCase{"NothingStored", "", "Version=3\nTrackingServiceURL=U2\n", "3 U2", "/track?downloaded"},
        ConfigurationCase{"OlderDownloadKeepsTheStored", "7 U1", "Version=6\nTrackingServiceURL=U2\n", "7 U1",
            "/track?stored"},
        ConfigurationCase{"SameVersionReplaces", "7 U1", "# new host\nVersion=7\nTrackingServiceURL=U2\n", "7 U2",
            "/track?downloaded"},
        ConfigurationCase{"UnknownOptionKeepsAStoredSeven", "7 U1", "Colour=red\nVersion=9\nTrackingServiceURL=U2\n",
            "7 U1", "/track?stored"},
        ConfigurationCase{"UnknownOptionReplacesAStoredZero", "0 U1", "Colour=red\nVersion=9\n", "0 ", nullptr},
        ConfigurationCase{"PlainHttpElsewhereIsRefused", "",
            "Version=9\nTrackingServiceURL=http://192.0.2.1/track\n", "0 ", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The configuration address decides where the user id goes: plain http elsewhere is never asked,
// the worker starts at once with what is stored.
TEST_F(TrovaTest, PlainHttpConfigurationAddressIsNotRequested)
{
    writeRegistryText("Orvane", "trova-configuration", "4 " + service.uploadUrl());
    StartOptions options = fastOptions();
    options.configurationUrl = "http://192.0.2.1/tracking.cfg";
    startWith(options);
    ASSERT_TRUE(service.waitForUploads(1, 5s));
    EXPECT_EQ(service.uploads()[0].decoded["event"], "$create_alias");
    EXPECT_EQ(registryText("Orvane", "trova-configuration"), "4 " + service.uploadUrl());
}

TEST_F(TrovaTest, WithdrawnConsentQueuesOptOutOnceAndStopsNewEvents)
{
    service.holdConfiguration(true);
    start();
    EXPECT_TRUE(isEnabled()); // never asked: counted as consenting
    setTransferAllowed(false);
    EXPECT_EQ(registryDword("Orvane", "trova-allow-transfer"), 0u);
    EXPECT_FALSE(isEnabled());
    EXPECT_FALSE(track(numbered(1)));
    // Consent is already withdrawn, so this call queues no second "Opt out". Giving consent again
    // below queues no event of its own either.
    setTransferAllowed(false);
    setTransferAllowed(true);
    EXPECT_EQ(registryDword("Orvane", "trova-allow-transfer"), 1u);
    EXPECT_TRUE(track(numbered(2)));
    shutdown();
    EXPECT_EQ(eventNames(cacheFile()), (std::vector<std::string>{"Application start", "Opt out", "Step 2"}));
}

TEST_F(TrovaTest, ConsentOfTheSharedKeyCountsWhenTheApplicationHasNone)
{
    writeRegistryDword("Shared", "trova-allow-transfer", 0);
    service.holdConfiguration(true);
    start();
    EXPECT_FALSE(isEnabled());
    EXPECT_FALSE(track(numbered(1)));
    shutdown();
    // The cache is written even when the queue is empty, as an empty array.
    EXPECT_EQ(cacheFile(), nlohmann::json::array()); // not even "Application start"
}

TEST_F(TrovaTest, TestFlavourSendsToTheAlternativeProject)
{
    service.holdConfiguration(true);
    start(2, true);
    service.holdConfiguration(false);
    ASSERT_TRUE(service.waitForUploads(2, 5s));
    const auto uploads = service.uploads();
    // The alias is a single object while events come as an array, hence the index in the second
    // check. Both have to carry the token of the same project.
    EXPECT_EQ(uploads[0].decoded["properties"]["token"], kAlternativeToken);
    EXPECT_EQ(uploads[1].decoded[0]["properties"]["token"], kAlternativeToken);
    EXPECT_EQ(uploads[1].decoded[0]["properties"]["App flavour"], "Test");
}

// Each run is a process of its own, since a process has one client; the runs share the registry
// and the cache file. The crashed run leaves through _exit, so its events are lost, its mark stays
// 1 and the cache of the first run remains for the third.
TEST_F(TrovaTest, RunWithoutShutdownIsReportedByTheNextRun)
{
    const std::string probe = std::string(TROVA_PROBE) + " '" + cachePath + "' ";
    ASSERT_EQ(std::system((probe + "clean").c_str()), 0);
    ASSERT_NE(std::system((probe + "crash").c_str()), 0);
    EXPECT_EQ(registryDword("Orvane", "trova-init"), 1u);
    ASSERT_EQ(std::system((probe + "clean").c_str()), 0);
    EXPECT_EQ(registryDword("Orvane", "trova-init"), 0u);

    const nlohmann::json cached = cacheFile();
    // Two events from the first run, then two from the third. Only the third run's start reports
    // the abnormal end, and only the first run's events count as cached.
    ASSERT_EQ(eventNames(cached),
        (std::vector<std::string>{"Application start", "Application end", "Application start", "Application end"}));
    EXPECT_EQ(cached[0]["properties"]["Abnormal termination"], 0);
    EXPECT_EQ(cached[0]["properties"]["Was cached"], 1);
    EXPECT_EQ(cached[2]["properties"]["Abnormal termination"], 1);
    EXPECT_EQ(cached[2]["properties"]["Was cached"], 0);
}

} // namespace
} // namespace zel::trova::test
