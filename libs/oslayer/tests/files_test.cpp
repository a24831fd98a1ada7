/*
 * Checks the file helpers against each other: a folder read once through FolderEntries, and a
 * listing made by DirectoryListing, must agree with the calls that look up a single path. Creating
 * folder paths and reading sizes are covered as well. The files are made through host paths and
 * then looked up through Windows paths, often in another case.
 */
#include "oslayer/DirectoryListing.h"
#include "oslayer/Files.h"
#include "oslayer/HostPath.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace zel::os;

TEST(FolderEntries, FindsNamesAsTheSingleConversionDoes)
{
    const std::string folder = *toHostPath("C:\\Set");
    // The last two names differ only in case, so the host file system must tell them apart.
    for (const char* name : {"Lib.part1", "lib.PART2", "Both.part3", "both.part3"})
        ASSERT_TRUE(zel::test::writeFile(folder + "/" + name, "x"));
    std::filesystem::create_directories(folder + "/Sub");

    // Built after the files exist, and given the folder in another case with a trailing separator,
    // neither of which may change the results.
    FolderEntries entries("C:\\set\\");
    for (const std::string name : {"Lib.part1", "LIB.PART1", "Lib.part2", "Both.part3", "both.part3", "BOTH.part3",
             "Sub", "Lib.part4", "x"}) {
        SCOPED_TRACE(name);
        std::string host;
        ASSERT_TRUE(entries.hostPath(name, host));
        if (name != "BOTH.part3") { // either of two names in another case may be found
            EXPECT_EQ(host, *toHostPath("C:\\set\\" + name));
        }
        // This holds for "BOTH.part3" too: whichever file is chosen, it must lie in this folder,
        // spelled as on disk.
        EXPECT_EQ(host.substr(0, folder.size()), folder);
    }
    EXPECT_EQ(entries.attributes("SUB"), fileAttributes("C:\\Set\\Sub"));
    EXPECT_TRUE(*entries.attributes("sub") & FileAttribute::Directory);
    EXPECT_EQ(entries.attributes("lib.part1"), fileAttributes("C:\\Set\\Lib.part1"));
    // hostPath gives a missing name a path, but attributes has nothing to report for it.
    EXPECT_EQ(entries.attributes("Lib.part4"), std::nullopt);
    EXPECT_EQ(entries.attributes("a*"), std::nullopt);

    std::string host;
    // A name must be one plain component: empty text, wildcards, separators and "." are refused,
    // so a result cannot lead out of the folder.
    for (const std::string name : {"", "a*", "a?", "a\\b", "."})
        EXPECT_FALSE(entries.hostPath(name, host)) << name;
    EXPECT_FALSE(FolderEntries("\\\\server\\share").hostPath("a", host));
    // A wildcard in the folder is refused as well, and does not select "Set".
    EXPECT_FALSE(FolderEntries("C:\\s*t").hostPath("Lib.part1", host));

    // A missing folder keeps the names as given, like the single conversion.
    ASSERT_TRUE(FolderEntries("C:\\Set\\Missing").hostPath("Lib.part1", host));
    EXPECT_EQ(host, *toHostPath("C:\\Set\\Missing\\Lib.part1"));
}

TEST(FolderEntries, HostFileSizeAsTheFileRecordReportsIt)
{
    const std::string folder = *toHostPath("C:\\Set");
    ASSERT_TRUE(zel::test::writeFile(folder + "/five", "12345"));
    EXPECT_EQ(hostFileSize(folder + "/five"), std::optional<std::uint64_t>(5));
    EXPECT_EQ(hostFileSize(folder + "/five"), std::optional<std::uint64_t>(findFileRecord("C:\\Set\\five")->size));
    // A folder reports 0 and a missing file reports nothing, so a caller can tell the two apart.
    EXPECT_EQ(hostFileSize(folder), std::optional<std::uint64_t>(0));
    EXPECT_EQ(hostFileSize(folder + "/missing"), std::nullopt);
}

TEST(CreateFolderPath, CreatesWhatIsMissingAndRefusesFilesInTheWay)
{
    const std::string root = *toHostPath("C:\\Tree");
    ASSERT_TRUE(zel::test::writeFile(root + "/file", "x"));
    // The order matters: the second case makes a and b, which the third and fourth then find.
    // "A\\e" must land in the existing "a".
    const struct {
        const char* path;
        bool created;
    } cases[] = {
        {"C:\\Tree", true}, // exists already
        {"C:\\Tree\\a\\b\\c", true}, // three levels missing
        {"C:\\Tree\\a\\b\\d\\", true}, // one more, with a trailing separator
        {"C:\\TREE\\A\\e", true}, // existing levels in another case
        {"C:\\Tree\\file", false}, // a file
        {"C:\\Tree\\file\\below", false}, // a file in the way
        {"\\\\server\\share\\x", false}, // no host form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(createFolderPath(c.path), c.created);
    }
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b/d"));
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/e"));
    // On a case-sensitive host a careless create would have left a second folder "A" beside "a".
    EXPECT_FALSE(std::filesystem::exists(root + "/A"));
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/file"));
}

TEST(DirectoryListing, EachEntryHasTheAttributesItsOwnLookGives)
{
    const std::string folder = *toHostPath("C:\\Listed");
    for (const char* name : {"plain.txt", ".dotted", "Sub/x", "Marked/x", "locked"})
        ASSERT_TRUE(zel::test::writeFile(folder + "/" + name, "x"));
    // Neither name starts with a dot, so these attributes come from what was set here and not from
    // the name.
    ASSERT_TRUE(setFileAttributes("C:\\Listed\\Marked", FileAttribute::Hidden));
    ASSERT_TRUE(setFileAttributes("C:\\Listed\\locked", FileAttribute::ReadOnly));
    // The link leads to a folder and must be listed with the same attributes as a direct look at
    // its path.
    std::filesystem::create_directory_symlink(folder + "/Sub", folder + "/Link");
    std::filesystem::create_directory(folder + "/.config");

    // Opened in another case than the folder was created in.
    auto listing = DirectoryListing::open("C:\\listed");
    ASSERT_TRUE(listing);
    std::set<std::string> names;
    FindEntry entry;
    // Entries come in no promised order, so the names go into a set and are compared after the
    // loop.
    while (listing->next(entry)) {
        names.insert(entry.name);
        // The path text folds "." and "..": they are folders with a dot name.
        const auto expected = entry.name == "." || entry.name == ".."
            ? std::optional<std::uint32_t>(FileAttribute::Directory | FileAttribute::Hidden)
            : fileAttributes("C:\\Listed\\" + entry.name);
        EXPECT_EQ(std::optional<std::uint32_t>(entry.attributes), expected) << entry.name;
    }
    // The exact comparison also catches extra entries, though the set would hide a name listed
    // twice.
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "plain.txt", ".dotted", "Sub", "Marked", "locked", "Link", ".config"}));
}
