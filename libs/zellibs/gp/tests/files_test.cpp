/*
 * Runs the file operations of Path, together with copyFile() and the attribute calls, against a
 * drive C that is mapped to a host folder. Each test starts with C:\Data holding a.txt ("alpha")
 * and b.txt ("beta"). Results are checked through the library and, where contents matter, by
 * reading the host file directly. In these paths a trailing backslash marks a folder; without it
 * the last part is taken as a file name.
 */
#include "gp/Path.h"

#include "support/DriveC.h"
#include "support/StartedLibrary.h"

#include "oslayer/Files.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ZEL::GP;
using ZEL::GP::test::host;
using zel::test::readFile;
using zel::test::writeFile;

namespace {

class FileOperations : public ZEL::GP::test::StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        ASSERT_TRUE(writeFile(host("C:\\Data\\a.txt"), "alpha"));
        ASSERT_TRUE(writeFile(host("C:\\Data\\b.txt"), "beta"));
    }
};

} // namespace

TEST_F(FileOperations, ExistenceTests)
{
    // directoryExists() asks about the folder part, so it is true for C:\Data\*.txt although a
    // pattern itself does not exist. A path without a drive fails both tests.
    const struct {
        const char* text;
        bool exists;
        bool directoryExists;
    } cases[] = {
        {"C:\\Data\\a.txt", true, true},
        {"c:\\DATA\\A.TXT", true, true}, // names that differ only in case are found
        {"C:\\Data", true, true}, // the folder itself, found as a plain name
        {"C:\\Data\\", false, true}, // a folder path never "exists" as a file
        {"C:\\Data\\*.txt", false, true},
        {"C:\\Data\\a?txt", false, true},
        {"C:\\Missing\\a.txt", false, false},
        {"Q:\\Data\\a.txt", false, false}, // no such drive
        {"Data\\a.txt", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        const Path path(c.text);
        EXPECT_EQ(path.exists(), c.exists) << c.text;
        EXPECT_EQ(path.directoryExists(), c.directoryExists) << c.text;
    }
}

TEST_F(FileOperations, CreatesFolderChainsAndStopsAtTheFirstFailure)
{
    const Path deep("C:\\One\\Two\\Three\\file.xml");
    // Only the folders are made; the last part, file.xml, is not.
    EXPECT_TRUE(deep.createDirectories(true));
    EXPECT_TRUE(Path("C:\\One\\Two\\Three\\").directoryExists());
    EXPECT_TRUE(deep.createDirectory()); // exists already

    ASSERT_TRUE(writeFile(host("C:\\One\\Blocker"), "x"));
    // A file stands where a folder is needed, so the chain cannot go on below it.
    EXPECT_FALSE(Path("C:\\One\\Blocker\\Three\\").createDirectories(true));
    EXPECT_FALSE(Path("C:\\Four\\Five\\").createDirectories(false)); // only the last level is made
    EXPECT_TRUE(Path("C:\\Four\\").createDirectories(false));
}

TEST_F(FileOperations, CreatesEmptyFilesOnlyWhenMissing)
{
    Path untyped("C:\\Data\\new.txt");
    // A path whose file type has not been set is refused, and nothing is created.
    EXPECT_FALSE(untyped.createEmptyFile());
    EXPECT_FALSE(untyped.exists());

    Path fresh("C:\\Data\\new.xml");
    // The type must be set before createEmptyFile(); here it is found from the path.
    fresh.detectFileType();
    EXPECT_TRUE(fresh.createEmptyFile());
    EXPECT_TRUE(fresh.exists());
    EXPECT_EQ(fresh.size(), 0u);

    Path existing("C:\\Data\\a.txt");
    existing.setFileType(FileType::byIndex(15));
    // An existing file counts as success and keeps its contents.
    EXPECT_TRUE(existing.createEmptyFile());
    EXPECT_EQ(readFile(host("C:\\Data\\a.txt")), "alpha");
}

TEST_F(FileOperations, MoveRefusesToReplace)
{
    const Path a("C:\\Data\\a.txt");
    const Path b("C:\\Data\\b.txt");
    // Both ways of moving refuse an existing target and leave both files as they were.
    EXPECT_FALSE(a.move(b));
    EXPECT_FALSE(a.moveTo(b));
    EXPECT_EQ(readFile(host("C:\\Data\\a.txt")), "alpha");
    EXPECT_EQ(readFile(host("C:\\Data\\b.txt")), "beta");

    ASSERT_TRUE(a.move(Path("C:\\Data\\c.txt")));
    EXPECT_FALSE(a.exists());
    ASSERT_TRUE(Path("C:\\Data\\c.txt").moveTo(Path("C:\\Data\\a.txt")));
    EXPECT_EQ(readFile(host("C:\\Data\\a.txt")), "alpha");

    ASSERT_TRUE(Path("C:\\Data\\").renameDirectory(Path("C:\\Renamed\\")));
    // The contents move along with the renamed folder.
    EXPECT_TRUE(Path("C:\\Renamed\\b.txt").exists());
}

TEST_F(FileOperations, CopyWithAndWithoutFailIfExists)
{
    const struct {
        const char* target;
        bool failIfExists;
        bool result;
        const char* content;
    } cases[] = {
        {"C:\\Data\\b.txt", true, false, "beta"},
        {"C:\\Data\\b.txt", false, true, "alpha"},
        {"C:\\Data\\fresh.txt", true, true, "alpha"},
        {"C:\\Data\\a.txt", false, false, "alpha"}, // onto itself: refused, nothing lost
        {"C:\\DATA\\A.TXT", false, false, "alpha"},
    };
    for (const auto& c : cases) {
        // b.txt is reset for each case, because a successful copy overwrites it.
        ASSERT_TRUE(writeFile(host("C:\\Data\\b.txt"), "beta"));
        EXPECT_EQ(copyFile(Path("C:\\Data\\a.txt"), Path(c.target), c.failIfExists), c.result) << c.target;
        EXPECT_EQ(readFile(host(c.target)), c.content) << c.target;
        // The source must survive every case. When source and target are the same file, even if
        // spelled in another case, emptying the target before reading would destroy it.
        EXPECT_EQ(readFile(host("C:\\Data\\a.txt")), "alpha") << c.target;
    }
    EXPECT_FALSE(copyFile(Path("C:\\Data\\missing.txt"), Path("C:\\Data\\x.txt"), false));
}

TEST_F(FileOperations, RemovesFilesAndEmptyFolders)
{
    // The order matters: the folder can go only after both files in it are removed.
    EXPECT_FALSE(Path("C:\\Data\\").removeDirectory()); // not empty
    EXPECT_FALSE(Path("C:\\Data").remove()); // a folder is no file
    EXPECT_TRUE(Path("C:\\Data\\a.txt").remove());
    EXPECT_TRUE(Path("C:\\Data\\b.txt").remove());
    // Removing a file that is already gone is a failure.
    EXPECT_FALSE(Path("C:\\Data\\b.txt").remove());
    EXPECT_TRUE(Path("C:\\Data\\").removeDirectory());
    EXPECT_FALSE(Path("C:\\Data\\").directoryExists());
}

TEST_F(FileOperations, AttributesRoundTrip)
{
    const std::string text = "C:\\Data\\a.txt";
    FileInformation info;
    ASSERT_TRUE(Path(text).fileInfo(info));
    EXPECT_EQ(info.attributes, 0u);

    // Each step replaces the whole set and adds nothing to it: after 3 (hidden and read-only),
    // setting read-only alone reports 1. Normal is not reported as a flag of its own but as 0. The
    // steps also show that a read-only file still accepts new attributes.
    const struct {
        std::uint32_t set;
        std::uint32_t reported;
    } steps[] = {
        {zel::os::FileAttribute::Hidden, 2},
        {zel::os::FileAttribute::Hidden | zel::os::FileAttribute::ReadOnly, 3},
        {zel::os::FileAttribute::ReadOnly, 1},
        {zel::os::FileAttribute::Normal, 0},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(zel::os::setFileAttributes(text, step.set)) << step.set;
        ASSERT_TRUE(Path(text).fileInfo(info));
        EXPECT_EQ(info.attributes, step.reported) << step.set;
    }
    EXPECT_TRUE(Path("C:\\Data\\.dotfile").createDirectories(true));
    ASSERT_TRUE(writeFile(host("C:\\Data\\.dotfile"), ""));
    ASSERT_TRUE(Path("C:\\Data\\.dotfile").fileInfo(info));
    // Nothing set the hidden flag here; the leading dot in the name is enough to report 2.
    EXPECT_EQ(info.attributes, 2u);
    // The dot would keep the file hidden, so the request to make it normal fails instead of
    // seeming to work.
    EXPECT_FALSE(zel::os::setFileAttributes("C:\\Data\\.dotfile", zel::os::FileAttribute::Normal));
}

TEST_F(FileOperations, SizesAndTimes)
{
    ASSERT_TRUE(writeFile(host("C:\\Data\\big.bin"), std::string(1536, 'x')));
    // utimensat() takes the access time first and the modification time second.
    const timespec times[2] = {{1700000000, 250000000}, {1700000100, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host("C:\\Data\\big.bin").c_str(), times, 0), 0);
    // Set after big.bin was written, because creating a file in the folder changes the folder's
    // own modification time.
    ASSERT_EQ(::utimensat(AT_FDCWD, host("C:\\Data").c_str(), times, 0), 0);

    const Path file("C:\\Data\\big.bin");
    EXPECT_EQ(file.size(), 1536u);
    EXPECT_EQ(Path("C:\\Data\\none.bin").size(), 0u);
    FileInformation info;
    ASSERT_TRUE(file.fileInfo(info));
    // Rounded up: 1536 bytes are 1.5 KiB and count as 2.
    EXPECT_EQ(info.sizeKiB, 2u);
    EXPECT_EQ(info.sizeLow, 1536u);
    // 1700000100 is 22:15:00 UTC on that day. The 123456789 nanoseconds are cut to microseconds,
    // not rounded.
    EXPECT_EQ(boost::posix_time::to_iso_string(info.modified), "20231114T221500.123456");
    EXPECT_EQ(boost::posix_time::to_iso_string(info.lastUsed), "20231114T221320.250000");

    // A folder comes through the find call, with whole seconds.
    ASSERT_TRUE(Path("C:\\Data\\").fileInfo(info));
    // The same time was set as for the file, but the fraction is gone.
    EXPECT_EQ(boost::posix_time::to_iso_string(info.modified), "20231114T221500");
    EXPECT_FALSE(Path("C:\\Nothing\\").fileInfo(info));
}
