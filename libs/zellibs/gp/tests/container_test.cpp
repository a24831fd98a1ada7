/*
 * Exercises reading, writing, locking, extracting and listing of containers on files built by
 * buildContainer(). SetUp() stores one library container that many of the tests share; the others
 * build their own. Items are reached through a sub-path appended to the file path, either by
 * FileStream, which opens the item directly, or by FileContainerStorage, which opens the file and
 * then looks inside. The expected sizes, versions and positions depend on the exact items in
 * SetUp(), so a change there affects several tests.
 */
#include "gp/FileContainerStorage.h"
#include "gp/FileStream.h"

#include "support/ContainerWriter.h"
#include "support/StartedLibrary.h"
#include "support/StoragePaths.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using namespace ZEL::GP;
using zel::test::buildContainer;
using zel::test::ContainerSpec;
using zel::test::filePath;
using zel::test::hostOf;
using zel::test::putFile;

namespace {

// A library container: two sections (the second with an id index), one item a nested container.
class ContainerTest : public test::StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        ContainerSpec inner;
        // The inner container is turned into bytes and stored as the content of an ordinary item,
        // so that a sub-path can continue into it.
        inner.sections = {{{{"deep.txt", 7, 0, "deep bytes"}}, false, true}}; // 640-byte entries
        ContainerSpec outer;
        outer.name = "Library";
        outer.metadata = "meta!";
        // "patch" has the same name and id 12 in both sections, with version 3 here and 5 in the
        // next. The version tests rely on this pair.
        outer.sections.push_back({{{"a.txt", 1, 0, "alpha"}, {"patch", 12, 3, "v3"}, {"inner.ctr", 20, 0, buildContainer(inner)}}});
        outer.sections.push_back({{{"b.txt", 2, 0, "bravo!"}, {"patch", 12, 5, "v5"}}, true});
        putFile("C:\\lib\\Lib.ctr", buildContainer(outer));
    }

    // Returns at most 64 bytes, enough for the short items read here. A failed open gives a marker
    // text that no item contains, so the tables can expect failure like any other content.
    std::string readItem(const std::string& subPath)
    {
        FileStream stream;
        if (!stream.open(filePath("C:\\lib\\Lib.ctr" + subPath), OpenRead, LockNone))
            return "<not opened>";
        std::string out(64, '\0');
        out.resize(stream.read(out.data(), out.size()));
        return out;
    }
};

} // namespace

TEST_F(ContainerTest, ItemsByNameIdAndNestedSubPath)
{
    // "<name" selects by name and "<<id>" by id, and a further part goes on inside the item just
    // found. "<patch" and "<<12>" have two candidates and must give version 5. "<inner.ctr<a.txt"
    // must fail although the outer container has an a.txt: the search does not fall back to the
    // outer level.
    const struct {
        const char* subPath;
        const char* content;
    } cases[] = {
        {"<a.txt", "alpha"},
        {"<<2>", "bravo!"},
        {"<b.txt", "bravo!"},
        {"<patch", "v5"},
        {"<<12>", "v5"},
        {"<inner.ctr<deep.txt", "deep bytes"},
        {"<<20><<7>", "deep bytes"},
        {"<missing", "<not opened>"},
        {"<<99>", "<not opened>"},
        {"<inner.ctr<a.txt", "<not opened>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readItem(c.subPath), c.content) << c.subPath;
        // exists() has to agree with opening: true for an item that can be read, false for one
        // that cannot.
        EXPECT_EQ(filePath("C:\\lib\\Lib.ctr" + std::string(c.subPath)).exists(),
            std::string(c.content) != "<not opened>")
            << c.subPath;
    }
    EXPECT_EQ(filePath("C:\\lib\\Lib.ctr<b.txt").size(), 6u);
    // An item that is not there has size 0, the same answer as for an empty item, so size alone
    // does not show existence.
    EXPECT_EQ(filePath("C:\\lib\\Lib.ctr<nothing").size(), 0u);
}

TEST_F(ContainerTest, VersionsAcrossSections)
{
    FileContainerStorage container;
    ASSERT_TRUE(container.open(filePath("C:\\lib\\Lib.ctr"), OpenRead));
    // A given version must match exactly: 4 lies between the stored 3 and 5 and finds nothing.
    // kAnyVersion yields 5.
    const struct {
        std::uint32_t version;
        bool found;
        std::uint32_t got;
    } cases[] = {{kAnyVersion, true, 5}, {3, true, 3}, {5, true, 5}, {4, false, 0}};
    for (const auto& c : cases) {
        ContainerItem byId, byName;
        EXPECT_EQ(container.findItemById(12, c.version, byId), c.found) << c.version;
        EXPECT_EQ(container.findItemByName("patch", c.version, byName), c.found) << c.version;
        if (c.found) {
            EXPECT_EQ(byId.version, c.got);
            // The first section has no id index and the second has one, so versions 3 and 5 cover
            // both ways of finding an id.
            EXPECT_EQ(byId.position, byName.position) << "the id index and the entries agree";
        }
    }
}

TEST_F(ContainerTest, MalformedSubPathsSayWhy)
{
    // The cases are a missing closing ">", an id that is not a number, a path without a leading
    // "<", an unknown name and an unknown id. The messages are compared in full, so a change of
    // wording breaks this test.
    const struct {
        const char* subPath;
        const char* text;
    } cases[] = {
        {"<<12", "Error: openContentFromSubpath failed (<<12 - malformed/no id sep)."},
        {"<<x>", "Error: openContentFromSubpath failed (<<x> - malformed/no id)."},
        {"a.txt", "Error: openContentFromSubpath failed (a.txt - error/no valid subpath)."},
        {"<zz", "Error: openContentFromSubpath failed (<zz - error/name not found)."},
        {"<<77>", "Error: openContentFromSubpath failed (<<77> - error/id not found)."},
    };
    FileContainerStorage container;
    ASSERT_TRUE(container.open(filePath("C:\\lib\\Lib.ctr"), OpenRead));
    for (const auto& c : cases) {
        EXPECT_FALSE(container.openContentFromSubpath(c.subPath, kAnyVersion));
        EXPECT_EQ(container.lastError(), c.text);
        // A failed lookup must leave no child behind, so the same storage can be used for the next
        // case and for the valid path below.
        EXPECT_EQ(container.child(), nullptr);
    }
    ASSERT_TRUE(container.openContentFromSubpath("<inner.ctr<deep.txt", kAnyVersion));
    std::string text;
    EXPECT_TRUE(container.innermost()->item().name == "deep.txt");
    // innermost() is held as a pointer to const, and the cast is needed to call subPathText() on
    // it.
    const_cast<FileContainerParser*>(container.innermost())->subPathText(text);
    // The text ends with the names of both levels, outermost first.
    EXPECT_EQ(text, "</\\/\\<inner.ctr<deep.txt");
}

TEST_F(ContainerTest, NameAndMetadata)
{
    FileContainerStorage container;
    ASSERT_TRUE(container.open(filePath("C:\\lib\\Lib.ctr"), OpenRead));
    EXPECT_EQ(container.name(), "Library");
    std::vector<std::uint8_t> meta;
    ASSERT_TRUE(container.readMetadata(meta, false));
    EXPECT_EQ(std::string(meta.begin(), meta.end()), "meta!");
    std::vector<TocRecord> tocs;
    // From offset 0 without an upper limit, one record comes back for each of the two sections.
    EXPECT_TRUE(container.getAvailableTocsFromRange(tocs, 0, FileContainerStorage::kUnlimited));
    EXPECT_EQ(tocs.size(), 2u);
}

TEST_F(ContainerTest, WrittenContainersKeepTheirMetadataLengthAndName)
{
    putFile("C:\\new\\other.txt", ""); // the folder; storages create files, never folders
    const Path path = filePath("C:\\new\\Info.ctr");
    {
        FileContainerStorage container;
        ASSERT_TRUE(container.open(path, OpenUpdate));
        std::vector<std::uint8_t> hundred(100, 'm');
        // The first write fixes the room for metadata at 100 bytes. Later, 101 bytes are refused
        // while another 100 replace the old ones in place.
        ASSERT_TRUE(container.writeMetadata(hundred, true));
        ASSERT_TRUE(container.setName("TenLetters"));
        // A shorter name over a longer one must leave nothing of the old one: the reopened file
        // has to say "X", with no letters of "TenLetters" after it.
        ASSERT_TRUE(container.setName("X"));
        EXPECT_FALSE(container.writeMetadata(std::vector<std::uint8_t>(101, 'n'), true));
        EXPECT_TRUE(container.writeMetadata(std::vector<std::uint8_t>(100, 'n'), true));
    }
    // The writing container went out of scope with the block above, so what follows is read back
    // from the file and not from its memory.
    FileContainerStorage container;
    ASSERT_TRUE(container.open(path, OpenRead));
    EXPECT_EQ(container.name(), "X");
    std::vector<std::uint8_t> meta;
    ASSERT_TRUE(container.readMetadata(meta, false));
    EXPECT_EQ(meta, std::vector<std::uint8_t>(100, 'n'));
    std::vector<TocRecord> tocs;
    EXPECT_TRUE(container.getAvailableTocsFromRange(tocs, 0, FileContainerStorage::kUnlimited));
    EXPECT_TRUE(tocs.empty());
    // Name block 256, metadata 100 and part block 256 make 612 bytes. Neither the second write nor
    // the refused one made the file grow.
    EXPECT_EQ(zel::test::readFile(hostOf("C:\\new\\Info.ctr")).size(), 256u + 100u + 256u);
}

TEST_F(ContainerTest, PlainFilesOpenAsOnePartStorage)
{
    putFile("C:\\plain.bin", "just bytes");
    FileContainerStorage container;
    ASSERT_TRUE(container.open(filePath("C:\\plain.bin"), OpenRead));
    char out[16] = {};
    // A file without container structure is read as it is: 16 bytes are asked for and the 10 that
    // exist are returned.
    EXPECT_EQ(container.read(out, 16), 10u);
    container.close();
    // The same file has no items, so a sub-path into it fails, and the error names the file and
    // the sub-path separately.
    EXPECT_FALSE(container.open(filePath("C:\\plain.bin<item"), OpenRead));
    EXPECT_EQ(container.lastError(), "Error: open failed - open subpath (new file: C:\\plain.bin, subpath: <item).");
    EXPECT_FALSE(container.open(filePath("C:\\none.bin"), OpenRead));
}

TEST_F(ContainerTest, TwoStoragesOfOneFileExcludeEachOther)
{
    FileContainerStorage first;
    // This open() has no lock parameter, so the kind must be set before it.
    first.setLockKind(LockExclusiveNoWait);
    ASSERT_TRUE(first.open(filePath("C:\\lib\\Lib.ctr"), OpenRead));
    FileStream second;
    // The lock covers the whole file, so a stream on a single item is refused too. The no-wait
    // kind makes it fail at once instead of blocking the test.
    EXPECT_FALSE(second.open(filePath("C:\\lib\\Lib.ctr<a.txt"), OpenRead, LockExclusiveNoWait));
    first.close();
    EXPECT_TRUE(second.open(filePath("C:\\lib\\Lib.ctr<a.txt"), OpenRead, LockExclusiveNoWait));
}

TEST_F(ContainerTest, ExtractionUsesOnlyPlainStoredNames)
{
    ContainerSpec spec;
    // The second name climbs out of the target folder and the third contains a drive colon.
    // Neither may be used as a file name on extraction.
    spec.sections = {{{{"good.dat", 1, 0, "payload"}, {"..\\evil.dat", 2, 0, "x"}, {"c:x", 3, 0, "y"}}}};
    putFile("C:\\x\\Set.ctr", buildContainer(spec));
    FileContainerStorage container;
    ASSERT_TRUE(container.open(filePath("C:\\x\\Set.ctr<good.dat"), OpenRead));
    Path folder, written;
    folder.setDirectory("C:\\out", true);
    // Writing this file makes sure the target folder exists on the host before anything is
    // extracted into it.
    zel::test::writeFile(hostOf("C:\\out") + "/.keep", "");
    ASSERT_TRUE(container.extractContent(written, folder, ""));
    EXPECT_EQ(written.fullText, "C:\\out\\good.dat");
    EXPECT_EQ(zel::test::readFile(hostOf("C:\\out\\good.dat")), "payload");
    for (const char* bad : {"<<2>", "<<3>"}) {
        // Selected by id, the items open normally; it is only the extraction that refuses their
        // names.
        ASSERT_TRUE(container.openContentFromSubpath(bad, kAnyVersion));
        EXPECT_FALSE(container.extractContent(written, folder, "")) << bad;
    }
}

TEST_F(ContainerTest, LastItemEndingAtZeroRunsToTheDataEnd)
{
    ContainerSpec spec;
    spec.headers = false;
    zel::test::ContainerSectionSpec section{{{"only", 1, 0, "abc"}}};
    // The last item's end is stored as 0, so its size comes from the end of the data: 3 bytes of
    // "abc" plus 2 extra bytes give 5.
    section.lastEndIsZero = true;
    section.extraData = 2;
    spec.sections = {section};
    putFile("C:\\z.ctr", buildContainer(spec));
    EXPECT_EQ(filePath("C:\\z.ctr<only").size(), 5u);
}

TEST_F(ContainerTest, ListsItsItemsSectionBySection)
{
    FileContainerStorage container;
    ASSERT_TRUE(container.open(filePath("C:\\lib\\Lib.ctr"), OpenRead));
    std::vector<ContainerItem> items;
    ASSERT_TRUE(container.listItems(items));
    std::vector<std::string> names;
    for (const ContainerItem& item : items)
        names.push_back(item.name + "/" + std::to_string(item.size));
    // Sections are listed in file order, and both versions of "patch" appear. The size of
    // inner.ctr is taken from the list itself, so for that item just the name and place are
    // tested. items[2] needs at least three items to be there.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt/5", "patch/2", "inner.ctr/" + std::to_string(items[2].size), "b.txt/6", "patch/2"}));
    container.close();

    // Cut short inside its data, the tables of contents cannot be read: no list.
    ContainerSpec spec;
    spec.sections = {{{{"one", 1, 0, "1"}, {"two", 2, 0, "22"}}}};
    const std::string whole = buildContainer(spec);
    putFile("C:\\lib\\Cut.ctr", whole.substr(0, whole.size() - 1));
    FileContainerStorage cut;
    // Emptied first, so that the last check shows the failed attempt added nothing.
    items.clear();
    // Refusal at either step is accepted: if open() already fails, listItems() is not called.
    EXPECT_FALSE(cut.open(filePath("C:\\lib\\Cut.ctr"), OpenRead) && cut.listItems(items));
    EXPECT_TRUE(items.empty());
}
