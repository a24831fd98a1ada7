/*
 * Covers FileStorage on real files: reading to and past the end, open modes, whole-file locks,
 * positions above 4 GiB, and checksums built on it. State matters as much as the returned counts
 * here, because a short read returns its bytes and sets StateError as well.
 */
#include "gp/FileStorage.h"
#include "gp/FileStream.h"
#include "gp/RangeLimitingStorage.h"
#include "gp/StreamDigest.h"

#include "support/StartedLibrary.h"
#include "support/StoragePaths.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

using namespace ZEL::GP;
using zel::test::filePath;
using zel::test::hostOf;
using zel::test::putFile;

namespace {
class FileStorageTest : public test::StartedLibrary {};
} // namespace

TEST_F(FileStorageTest, ReadingPastTheEndIsAnError)
{
    putFile("C:\\data\\ten.bin", "0123456789");
    FileStorage storage;
    ASSERT_TRUE(storage.open(filePath("C:\\data\\ten.bin"), OpenRead, LockNone));
    EXPECT_EQ(storage.size(), 10u);
    char out[16];
    EXPECT_EQ(storage.read(out, 10), 10u);
    EXPECT_EQ(storage.state(), StateOk) << "exactly the remaining bytes";
    EXPECT_EQ(storage.read(out, 1), 0u);
    EXPECT_EQ(storage.state(), StateError);
    // Moves to position 6 of 10 and clears the error left by the failed read.
    storage.seek(std::int64_t(-4), SeekEnd);
    EXPECT_EQ(storage.state(), StateOk) << "an absolute seek recovers";
    // Of the 8 bytes asked for, 4 remain. They are delivered, yet the state becomes an error, so a
    // caller has to look at both.
    EXPECT_EQ(storage.read(out, 8), 4u);
    EXPECT_EQ(storage.state(), StateError);
}

TEST_F(FileStorageTest, OpenModesCreateAndRefuse)
{
    FileStorage storage;
    ASSERT_TRUE(storage.open(filePath("C:\\data.bin"), OpenUpdate, LockNone)) << "update creates a missing file";
    EXPECT_EQ(storage.size(), 0u);
    EXPECT_EQ(storage.write("abc", 3), 3u);
    EXPECT_EQ(storage.size(), 3u) << "a writable storage asks the size again";
    storage.close();
    EXPECT_EQ(storage.state(), StateClosed);
    EXPECT_EQ(zel::test::readFile(hostOf("C:\\data.bin")), "abc");

    Path folder;
    folder.setDirectory("C:\\some\\folder", true);
    EXPECT_FALSE(storage.open(folder, OpenWrite, LockNone));
    EXPECT_EQ(storage.state(), StateClosed) << "mode 2 on a folder leaves the state alone";
    EXPECT_FALSE(storage.open(filePath("C:\\missing.bin"), OpenRead, LockNone));
    // Unlike the folder above, a missing file leaves the storage in the error state.
    EXPECT_EQ(storage.state(), StateError);
    // The file exists, so it is the unknown mode 7 that is refused.
    EXPECT_FALSE(storage.open(filePath("C:\\data.bin"), 7, LockNone));
}

TEST_F(FileStorageTest, WholeFileLocksExcludeASecondStorage)
{
    putFile("C:\\locked.bin", "x");
    const Path path = filePath("C:\\locked.bin");
    FileStorage holder;
    ASSERT_TRUE(holder.open(path, OpenRead, LockExclusiveNoWait));
    FileStorage second;
    EXPECT_FALSE(second.open(path, OpenRead, LockExclusiveNoWait)) << "fails at once";
    EXPECT_EQ(second.state(), StateError);
    FileStorage unlocked;
    EXPECT_TRUE(unlocked.open(path, OpenRead, LockNone)) << "no lock asked, none waited for";

    // std::launch::async forces a second thread; a deferred call would first run in get(), after
    // the holder has closed. The result does not depend on timing: if the thread opens late, it
    // finds the lock free and still succeeds.
    auto waiter = std::async(std::launch::async, [&] {
        FileStorage second;
        return second.open(path, OpenRead, LockExclusiveWait);
    });
    holder.close();
    EXPECT_TRUE(waiter.get()) << "lock kind 2 is granted once the holder lets go";
}

TEST_F(FileStorageTest, PositionsBeyondFourGiB)
{
    // A sparse file: a few bytes far beyond the 32-bit range.
    const std::uint64_t far = (std::uint64_t(5) << 30) + 7;
    // The stream below opens with in and out, which neither creates nor truncates, so the file
    // must exist first.
    putFile("C:\\sparse.bin", "");
    {
        std::fstream f(hostOf("C:\\sparse.bin"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(far));
        f.write("FAR!", 4);
    }
    FileStorage file;
    ASSERT_TRUE(file.open(filePath("C:\\sparse.bin"), OpenRead, LockNone));
    // The offset is above 2^32 = 4294967296. Cut to 32 bits, it would land near 1 GiB, inside the
    // empty gap, and "FAR!" would not be found.
    file.seek(std::int64_t(far - 2), SeekBegin);
    RangeLimitingStorage window;
    // The window starts two bytes before the text and holds 6 bytes: two from the gap and the four
    // of "FAR!". So 8 asked give 6, and the text begins at out + 2.
    ASSERT_TRUE(window.open(far - 2, 6, &file, false));
    char out[8] = {};
    EXPECT_EQ(window.read(out, 8), 6u);
    EXPECT_EQ(std::string(out + 2, 4), "FAR!");
    // The position counts from the start of the window, not of the file.
    EXPECT_EQ(window.tell(), 6);
}

TEST_F(FileStorageTest, ChecksumsOfFiles)
{
    putFile("C:\\empty.bin", "");
    putFile("C:\\abc.txt", "abc");
    // An unknown kind and a missing file both give an empty text, so the result does not tell
    // which one failed. An empty file still has a real digest.
    const struct {
        const char* path;
        std::int32_t kind;
        const char* hex;
    } cases[] = {
        {"C:\\empty.bin", 1, "d41d8cd98f00b204e9800998ecf8427e"},
        {"C:\\empty.bin", 4, ""},
        {"C:\\missing.bin", 1, ""},
        {"C:\\abc.txt", 2, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"C:\\abc.txt", 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileChecksum(filePath(c.path), c.kind), c.hex) << c.path << " kind " << c.kind;

    FileStream stream;
    ASSERT_TRUE(stream.open(filePath("C:\\abc.txt"), OpenRead, LockNone));
    // These are the raw 16 bytes, not the 32 hex digits that fileChecksum() returns.
    EXPECT_EQ(md5OfStream(stream).size(), 16u);
}
