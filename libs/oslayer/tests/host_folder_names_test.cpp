/*
 * Fills one host folder with plain, dotted, hidden, read-only and linked entries and reads it two
 * ways: through DirectoryListing by its Windows path and through HostFolderNames by its host path.
 * Both must give the same names with the same attributes. A path that is missing or is no folder
 * gives a null pointer instead of an empty listing.
 */
#include "oslayer/DirectoryListing.h"
#include "oslayer/Files.h"
#include "oslayer/HostFolderNames.h"
#include "oslayer/HostPath.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace zel::os;

// Named entries tell what the listing knows, and give on request what DirectoryListing reports.
TEST(HostFolderNames, EntriesGiveWhatTheFullListingReports)
{
    const std::string folder = *toHostPath("C:\\Listed");
    for (const char* name : {"plain.txt", ".dotted", "Sub/x", "Marked/x", "locked", "marked.meta"})
        ASSERT_TRUE(zel::test::writeFile(folder + "/" + name, "x"));
    ASSERT_TRUE(setFileAttributes("C:\\Listed\\Marked", FileAttribute::Hidden));
    ASSERT_TRUE(setFileAttributes("C:\\Listed\\marked.meta", FileAttribute::Hidden));
    ASSERT_TRUE(setFileAttributes("C:\\Listed\\locked", FileAttribute::ReadOnly));
    // Links have a kind of their own: both come back as Other, although one leads to a folder and
    // the other to a file.
    std::filesystem::create_directory_symlink(folder + "/Sub", folder + "/Link");
    std::filesystem::create_symlink(folder + "/plain.txt", folder + "/FileLink");
    std::filesystem::create_directory(folder + "/.config");

    std::map<std::string, std::uint32_t> reported;
    auto listing = DirectoryListing::open("C:\\Listed");
    ASSERT_TRUE(listing);
    FindEntry found;
    // The dot entries are left out of the map, since the comparison at the end has no place for
    // them.
    while (listing->next(found))
        if (found.name != "." && found.name != "..")
            reported[found.name] = found.attributes;

    const std::map<std::string, NamedEntry::Kind> kinds = {{"plain.txt", NamedEntry::Kind::File},
        {".dotted", NamedEntry::Kind::File}, {"Sub", NamedEntry::Kind::Folder}, {"Marked", NamedEntry::Kind::Folder},
        {"locked", NamedEntry::Kind::File}, {"marked.meta", NamedEntry::Kind::File}, {"Link", NamedEntry::Kind::Other},
        {"FileLink", NamedEntry::Kind::Other}, {".config", NamedEntry::Kind::Folder}};
    auto names = HostFolderNames::open(folder);
    ASSERT_TRUE(names);
    std::map<std::string, std::uint32_t> listed;
    NamedEntry entry;
    while (names->next(entry)) {
        SCOPED_TRACE(entry.name);
        // An unexpected name ends the test here, before kinds.at would throw on it.
        ASSERT_EQ(kinds.count(entry.name), 1u);
        EXPECT_EQ(entry.kind, kinds.at(entry.name));
        EXPECT_EQ(names->pathOf(entry.name), folder + "/" + entry.name);
        const auto attributes = names->attributes(entry);
        ASSERT_TRUE(attributes);
        listed[entry.name] = *attributes;
        EXPECT_EQ(names->hidden(entry), (*attributes & FileAttribute::Hidden) != 0);
    }
    // Comparing whole maps also catches an entry that HostFolderNames left out, which the loop
    // alone can't notice.
    EXPECT_EQ(listed, reported);

    EXPECT_EQ(HostFolderNames::open(folder + "/missing"), nullptr);
    EXPECT_EQ(HostFolderNames::open(folder + "/plain.txt"), nullptr);
    EXPECT_EQ(HostFolderNames::open(""), nullptr);
}
