#include "oslayer/LocalSockets.h"
#include "oslayer/Power.h"
#include "oslayer/SystemRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using namespace zel::os;

TEST(Power, ContinuousFlagsLastOneTimeFlagsDoNot)
{
    std::thread([] {
        EXPECT_EQ(threadExecutionState(), ES_CONTINUOUS);
        EXPECT_EQ(setThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED), ES_CONTINUOUS);
        EXPECT_EQ(setThreadExecutionState(ES_SYSTEM_REQUIRED), ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
        EXPECT_EQ(threadExecutionState(), ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    }).join();
    // Another thread keeps its own state.
    std::thread([] { EXPECT_EQ(threadExecutionState(), ES_CONTINUOUS); }).join();
}

TEST(LocalSockets, PrivateRuntimeFolderIsUsed)
{
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    ::chmod(runtime.c_str(), 0700);
    EXPECT_EQ(localSocketPath("Orvane_Singleton_0"), runtime + "/Orvane_Singleton_0");
}

TEST(LocalSockets, OpenOrMissingRuntimeFolderFallsBackToOwnerOnlyRun)
{
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    ::chmod(runtime.c_str(), 0777);
    const std::string run = systemRoot() + "/run";
    EXPECT_EQ(localSocketFolder(), run);
    struct stat info {};
    ASSERT_EQ(::stat(run.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(localSocketFolder(), run);
}
