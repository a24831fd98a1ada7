#include "support/DownloadFixture.h"

#include <gtest/gtest.h>

#include <testsupport/TempDir.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace transfers_test;

using KilledProcess = DownloadTest;

// A process killed mid-body loses nothing it wrote: the next job asks for the rest from the part
// file's length and the whole file matches its hash.
TEST_F(KilledProcess, TheNextJobResumesFromThePartLength)
{
    const std::string bytes = randomBytes(2 * 1024 * 1024, 3);
    const ZEL::PX3::FileInfo file = serve("killed.bin", bytes);
    server->setRateLimit(1024 * 1024);
    const std::string size = std::to_string(file.size);
    const std::string sha = file.hashes.at("sha-256");
    std::vector<const char*> args{TRANSFER_PROBE, file.sources[0].url.c_str(), "killed.bin", size.c_str(), sha.c_str(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, TRANSFER_PROBE, nullptr, nullptr, const_cast<char* const*>(args.data()), environ), 0);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (length("killed.bin.part") < 200 * 1024 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::uint64_t killedAt = length("killed.bin.part");
    ASSERT_GE(killedAt, 200u * 1024);
    ASSERT_LT(killedAt, bytes.size());
    ASSERT_TRUE(exists("killed.bin.part.toc"));

    server->setRateLimit(0);
    Heard heard;
    ASSERT_EQ(run({file}, heard), 0);
    ASSERT_EQ(heard.waitForEnd().message, ZEL::PX3::ConnectionBase::Received);
    EXPECT_EQ(zel::test::readFile(hostIn("killed.bin")), bytes);
    const auto log = server->requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].rangeStart, killedAt);
    EXPECT_EQ(log[1].status, 206);
}
