/*
 * Checks a container whose bytes are spread over several files but are read as one run. The
 * fixture builds the container in memory, cuts it at split and writes both pieces before opening
 * the first, so a read at an offset can be compared with the same slice of all. Later tests change
 * the files on disk and ask again for sizes or a new open. The last test works without the fixture
 * and makes the file system stop a write.
 */
#include "gp/FileContainerStorage.h"
#include "gp/FileStream.h"

#include "support/ContainerWriter.h"
#include "support/StartedLibrary.h"
#include "support/StoragePaths.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using namespace ZEL::GP;
using zel::test::filePath;
using zel::test::putFile;

namespace {

// A set of two parts: Lib.ext holds the headers, a section and most of its item; Lib.part1 the
// item's last 150 bytes.
class TwoParts : public test::StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        zel::test::ContainerSpec spec;
        // Has to agree with the two files written below.
        spec.partCount = 2;
        std::string data;
        for (std::size_t i = 0; i < 400; ++i)
            data.push_back(char('a' + i % 26));
        spec.sections = {{{{"big", 1, 0, data}}}};
        all = zel::test::buildContainer(spec);
        // The item's 400 bytes are the last of the container, so the cut leaves 250 of them in
        // part 0 and 150 in part 1.
        split = all.size() - 150;
        putFile("C:\\set\\Lib.ext", all.substr(0, split));
        putFile("C:\\set\\Lib.part1", all.substr(split));
        // A fatal failure here keeps the test bodies from running on a closed container.
        ASSERT_TRUE(container.open(filePath("C:\\set\\Lib.ext"), OpenRead));
    }
    std::string all;
    // Offset in the whole set at which part 1 begins.
    std::size_t split = 0;
    FileContainerStorage container;
};

} // namespace

TEST_F(TwoParts, ReadsCrossThePartBoundary)
{
    EXPECT_EQ(container.partCount(), 2);
    EXPECT_EQ(container.totalSize(), all.size());
    std::string out(120, '\0');
    // 120 bytes from here take 50 from part 0 and 70 from part 1.
    container.seek(std::int64_t(split - 50), SeekBegin);
    ASSERT_EQ(container.read(out.data(), 120), 120u);
    EXPECT_EQ(out, all.substr(split - 50, 120));
    EXPECT_EQ(container.currentPart(), 1);

    // This offset is both the end of part 0 and the start of part 1. The seek stays in part 0; the
    // read after it still delivers part 1's bytes.
    container.seek(std::int64_t(split), SeekBegin);
    EXPECT_EQ(container.tell(), std::int64_t(split));
    EXPECT_EQ(container.currentPart(), 0) << "the end of part 0";
    ASSERT_EQ(container.read(out.data(), 50), 50u);
    EXPECT_EQ(out.substr(0, 50), all.substr(split, 50));

    // Offsets from the end count backwards, so 10 means size - 10.
    container.seek(std::int64_t(10), SeekEnd);
    EXPECT_EQ(container.tell(), std::int64_t(all.size() - 10));
    EXPECT_EQ(container.read(out.data(), 10), 10u);
    EXPECT_EQ(container.state(), StateEndOfFile);
    EXPECT_EQ(container.read(out.data(), 10), 0u);

    // The text after < names the item inside the container. It is opened while the fixture's
    // container still has the same files open.
    FileStream item;
    ASSERT_TRUE(item.open(filePath("C:\\set\\Lib.ext<big"), OpenRead, LockNone));
    // Larger than the item, so a read that ran past its 400 bytes would show in the comparison.
    std::string content(500, '\0');
    content.resize(item.read(content.data(), content.size()));
    EXPECT_EQ(content, all.substr(all.size() - 400));
}

TEST_F(TwoParts, PartNamesAndEmptyParts)
{
    EXPECT_EQ(container.partFileName(0), "Lib.ext");
    // Names are formed for any index, also one beyond the two parts of the set.
    EXPECT_EQ(container.partFileName(2), "Lib.part2");
    EXPECT_EQ(container.partPath(1), "C:\\set\\Lib.part1");
    container.close();
    putFile("C:\\set\\Lib.part1", "");
    EXPECT_FALSE(container.open(filePath("C:\\set\\Lib.ext"), OpenRead)) << "a read-only part of size 0 does not open";
    // The message names the first file, although the empty one is part 1.
    EXPECT_EQ(container.lastError(), "Error: open failed - integrity check (existing file: C:\\set\\Lib.ext).");
}

TEST_F(TwoParts, PartSizesOfUnopenedPartsComeFromTheDiskInAnyCase)
{
    // Part 2 lies beyond the set and is never opened: its size is its file's, asked again each time,
    // and found in another case.
    EXPECT_EQ(container.partSize(2), 0u);
    putFile("C:\\set\\Lib.part2", "1234567");
    EXPECT_EQ(container.partSize(2), 7u) << "a file that appeared since";
    container.close();
    const std::string host = zel::test::hostOf("C:\\set\\Lib.part2");
    // The 9 characters cut off are "Lib.part2"; the file keeps its folder and changes only the
    // case of its name.
    ASSERT_EQ(std::rename(host.c_str(), (host.substr(0, host.size() - 9) + "lib.PART2").c_str()), 0);
    ASSERT_TRUE(container.open(filePath("C:\\set\\Lib.ext"), OpenRead));
    EXPECT_EQ(container.partSize(2), 7u) << "found in another case";
    putFile("C:\\set\\lib.PART2", "12");
    EXPECT_EQ(container.partSize(2), 2u);
    EXPECT_EQ(container.partSize(3), 0u);
    EXPECT_EQ(container.totalSize(), all.size()) << "the set's own parts only";
}

TEST(MultiPartWrite, APartThatTakesNothingEndsTheWrite)
{
    ASSERT_TRUE(initialize(fourCC("Orva"), "Orvane", kInterfaceVersion, kLibraryVersion));
    putFile("C:\\w\\keep.txt", "");
    FileContainerStorage container;
    ASSERT_TRUE(container.open(filePath("C:\\w\\Out.ctr"), OpenUpdate, 0, 4096));
    // The file system refuses to grow any file beyond 1 KiB from here on.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, since a process may raise that again up to its hard limit.
    // With SIGXFSZ ignored, a write beyond 1024 bytes fails instead of ending the process.
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string bytes(3000, 'w');
    std::uint64_t written = container.write(bytes.data(), bytes.size());
    // Put back before the checks, so that the limit cannot cut the test program's own output.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_LT(written, bytes.size());
    EXPECT_EQ(container.state(), StateError);
    terminate();
}
