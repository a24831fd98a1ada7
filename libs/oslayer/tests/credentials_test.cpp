/*
 * Checks that secrets survive a round trip through a credential store, with the same cases for the
 * Secret Service and for the in-memory store. The Secret Service tests start a private service
 * first and use secret-tool as a second, independent client to plant and inspect items. A store
 * that is locked or has no session bus must fail reads, clear the caller's string and refuse
 * writes with NoSuchLogonSession.
 */
#include "oslayer/Credentials.h"
#include "testsupport/CommandOutput.h"
#include "testsupport/PrivateSecretService.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace zel::os;

namespace {

// The secret-tool commands below spell this target out again, so both must change together.
const char* const kTarget = "Orvane/API";

std::string output(const std::string& command) { return zel::test::commandOutput(command); }

// Counts items by the "[/" that opens the object path printed for each match. Error output is
// merged in, so nothing secret-tool prints is missed, but a secret containing "[/" would be
// counted too.
int itemsOfTarget()
{
    const std::string listing = output("secret-tool search --all target Orvane/API 2>&1");
    int count = 0;
    for (std::size_t at = listing.find("[/"); at != std::string::npos; at = listing.find("[/", at + 1))
        ++count;
    return count;
}

// The first byte is zero, so code that treated the secret as a C string would return it empty.
std::string binarySecret()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

} // namespace

// One table, run against the Secret Service and against the in-memory store.
class Credentials : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a service that is not
        // ready never leads to a null store being used.
        if (GetParam()) {
            keyring = std::make_unique<zel::test::PrivateSecretService>();
            ASSERT_TRUE(keyring->ready());
            store = secretServiceCredentials();
        } else {
            store = memoryCredentials();
        }
    }

    // Members are destroyed in reverse order: the store goes first, while its private service
    // still exists.
    std::unique_ptr<zel::test::PrivateSecretService> keyring;
    std::shared_ptr<CredentialStore> store;
};

TEST_P(Credentials, SecretsComeBackByteForByteAndAWriteReplaces)
{
    std::string secret = "left over";
    // A miss also empties the output, so a caller cannot mistake an old value for the stored
    // secret.
    EXPECT_FALSE(store->read(kTarget, secret));
    EXPECT_EQ(secret, "");

    // The cases share one target, so each write replaces the one before, and the short secrets
    // would show leftovers of the longer ones. The UTF-8 literal is split because the "f" would
    // otherwise be read as part of the hex escape.
    const struct {
        const char* name;
        std::string secret;
    } cases[] = {
        {"600 bytes", std::string(600, 'x') + "end"},
        {"every byte value, zero included", binarySecret()},
        {"empty", std::string()},
        {"UTF-8 text", "r\xC3\xA9"
                       "fresh-\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(store->write(kTarget, c.secret), CredError::Success);
        std::string read;
        ASSERT_TRUE(store->read(kTarget, read));
        EXPECT_EQ(read, c.secret);
        EXPECT_EQ(read.size(), c.secret.size());
    }
    std::string other;
    EXPECT_FALSE(store->read("Orvane/Other", other));
}

// The parameter picks the store, and the function gives the runs readable names; gtest accepts
// only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Stores, Credentials, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "SecretService" : "Memory"; });

TEST(SecretServiceCredentials, ItemOfAnotherProgramIsFoundAndReplacedSoThatOneRemains)
{
    zel::test::PrivateSecretService keyring;
    ASSERT_TRUE(keyring.ready());
    // printf adds no newline, so the stored secret is exactly the quoted text. The label differs
    // on purpose: the item must be found by its target attribute.
    ASSERT_EQ(std::system("printf 'from elsewhere' | secret-tool store --label=other target Orvane/API"), 0);
    std::string secret;
    ASSERT_TRUE(readGenericCredential(kTarget, secret));
    EXPECT_EQ(secret, "from elsewhere");

    ASSERT_EQ(writeGenericCredential(kTarget, "ours"), CredError::Success);
    // The first write has to replace the other program's item and the second our own; adding
    // instead would leave more than one match.
    ASSERT_EQ(writeGenericCredential(kTarget, "ours again"), CredError::Success);
    EXPECT_EQ(itemsOfTarget(), 1);
    EXPECT_EQ(output("secret-tool lookup target Orvane/API"), "ours again");
}

TEST(SecretServiceCredentials, LockedCollectionCountsAsNoStoreAndNeverPrompts)
{
    zel::test::PrivateSecretService keyring;
    ASSERT_TRUE(keyring.ready());
    ASSERT_EQ(writeGenericCredential(kTarget, "stored before"), CredError::Success);
    ASSERT_TRUE(keyring.lockAll());
    std::string secret = "untouched";
    EXPECT_FALSE(readGenericCredential(kTarget, secret));
    // Locked counts as a miss: the string is cleared even though the secret still exists.
    EXPECT_EQ(secret, "");
    EXPECT_EQ(writeGenericCredential(kTarget, "new"), CredError::NoSuchLogonSession);
}

TEST(SecretServiceCredentials, WithoutASessionBusThereIsNoStore)
{
    // Guards the premise of the test, and would also fail if an earlier test had left a bus
    // address in the environment.
    ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    auto store = secretServiceCredentials();
    std::string secret = "untouched";
    EXPECT_FALSE(store->read(kTarget, secret));
    EXPECT_EQ(secret, "");
    EXPECT_EQ(store->write(kTarget, "new"), CredError::NoSuchLogonSession);
}
