#include "support/DownloadFixture.h"

#include <gtest/gtest.h>

#include <testsupport/CommandOutput.h>
#include <testsupport/TempDir.h>

#include "testsupport/WaitUntil.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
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
    zel::test::waitUntil([&] { return length("killed.bin.part") >= 200 * 1024; }, std::chrono::seconds(10));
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

// A volume that fills while the body arrives (another program takes the room): the job ends with
// 115 and keeps what it wrote, for a later run with room. The volume is a 4 MiB tmpfs in a mount
// namespace of the probe's own; the free-space check before the start passes.
using SmallVolume = DownloadTest;

TEST_F(SmallVolume, AVolumeFillingMidWriteEndsWithNotEnoughSpaceAndKeepsThePart)
{
    if (std::system("unshare --user --map-root-user --mount true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "this kernel refuses unprivileged user namespaces, so no private tmpfs can be mounted";
    const std::string bytes = randomBytes(3 * 1024 * 1024, 5);
    const ZEL::PX3::FileInfo file = serve("big.bin", bytes);
    server->setRateLimit(3 * 1024 * 1024);
    const std::string small = zel::test::hostOf("C:\\small");
    std::filesystem::create_directories(small);
    const std::string command = "ZEL_DRIVES='D=" + small + "' unshare --user --map-root-user --mount sh -c "
                                                           "'mount -t tmpfs -o size=4m tmpfs \"$1\" && shift && exec \"$@\"' sh '"
        + small + "' '" TRANSFER_PROBE "' '"
        + file.sources[0].url + "' big.bin " + std::to_string(file.size) + " " + file.hashes.at("sha-256")
        + " 'D:\\Downloads' 524288";
    std::istringstream out(zel::test::commandOutput(command));
    std::string word;
    int message = 0, value = 0;
    std::uint64_t part = 0;
    out >> word >> message >> value >> part;
    ASSERT_EQ(word, "end");
    EXPECT_EQ(message, ZEL::PX3::ConnectionBase::Error);
    EXPECT_EQ(value, 115);
    EXPECT_GE(part, 512u * 1024);
    EXPECT_LT(part, bytes.size());
}
