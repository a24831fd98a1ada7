// GoogleTest entry for every test executable: each test case runs on its own empty machine.
#include "oslayer/Credentials.h"
#include "testsupport/ScopedSystemRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class FreshSystemRootPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_root = std::make_unique<zel::test::ScopedSystemRoot>();
        // No test reaches the Secret Service of the developer's own session; a test that needs
        // one starts its own (PrivateSecretService). The others keep credentials in memory.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        zel::os::installCredentialStore(zel::os::memoryCredentials());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_root.reset(); }

    std::unique_ptr<zel::test::ScopedSystemRoot> m_root;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSystemRootPerTest);
    return RUN_ALL_TESTS();
}
