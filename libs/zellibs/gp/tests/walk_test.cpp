#include "gp/DirectoryIterator.h"

#include "support/DriveC.h"
#include "support/StartedLibrary.h"

#include "oslayer/Files.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <unistd.h>

using namespace ZEL::GP;
using ZEL::GP::test::host;

namespace {

// C:\Tree\ with files of several types, a sub-tree, hidden entries and a link to a folder.
class DirectoryWalk : public ZEL::GP::test::StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        for (const char* file : {"a.xml", "b.XML", "c.txt", ".hidden.xml", "Sub\\d.xml", "Sub\\Deeper\\e.wav",
                 ".secret\\f.xml", "Marked\\g.xml", "shy.xml"})
            ASSERT_TRUE(zel::test::writeFile(host(std::string("C:\\Tree\\") + file), "x"));
        ASSERT_TRUE(zel::os::setFileAttributes("C:\\Tree\\Marked", zel::os::FileAttribute::Hidden));
        ASSERT_TRUE(zel::os::setFileAttributes("C:\\Tree\\shy.xml", zel::os::FileAttribute::Hidden));
        ASSERT_EQ(::symlink(host("C:\\Tree\\Sub").c_str(), host("C:\\Tree\\Link").c_str()), 0);
    }

    static std::vector<std::string> walk(int filterSlot, const std::string& root, std::uint32_t options)
    {
        DirectoryIterator walker(FileType::byIndex(filterSlot), Path(root), options);
        std::vector<std::string> seen;
        Path entry;
        while (walker.next(entry))
            seen.push_back(entry.fullText);
        EXPECT_TRUE(entry.isEmpty());
        return seen;
    }

    static std::set<std::string> asSet(const std::vector<std::string>& list) { return {list.begin(), list.end()}; }
};

} // namespace

TEST_F(DirectoryWalk, FiltersByTypeWithAndWithoutDescending)
{
    const std::string t = "C:\\Tree\\";
    const struct {
        int filterSlot;
        std::uint32_t options;
        std::set<std::string> expected;
    } cases[] = {
        {15, DirectoryIterator::Descend, {t + "a.xml", t + "b.XML", t + "Sub\\d.xml"}},
        {1, DirectoryIterator::Descend, {t + "Sub\\", t + "Sub\\Deeper\\", t + "Link\\"}},
        {0, 0, {t + "a.xml", t + "b.XML", t + "c.txt", t + "Sub\\", t + "Link\\"}},
        {3, DirectoryIterator::Descend, {t + "Sub\\Deeper\\e.wav"}},
        {0, DirectoryIterator::Descend,
            {t + "a.xml", t + "b.XML", t + "c.txt", t + "Sub\\", t + "Sub\\d.xml", t + "Sub\\Deeper\\",
                t + "Sub\\Deeper\\e.wav", t + "Link\\"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asSet(walk(c.filterSlot, t, c.options)), c.expected) << "filter " << c.filterSlot;

    // A file path walks its folder.
    EXPECT_EQ(walk(15, t + "a.xml", 0).size(), 2u);
}

TEST_F(DirectoryWalk, ReturnsAFolderBeforeItsContents)
{
    const auto seen = walk(0, "C:\\Tree\\", DirectoryIterator::Descend);
    const auto at = [&](const std::string& text) { return std::find(seen.begin(), seen.end(), text) - seen.begin(); };
    EXPECT_LT(at("C:\\Tree\\Sub\\"), at("C:\\Tree\\Sub\\d.xml"));
    EXPECT_LT(at("C:\\Tree\\Sub\\"), at("C:\\Tree\\Sub\\Deeper\\"));
    EXPECT_LT(at("C:\\Tree\\Sub\\Deeper\\"), at("C:\\Tree\\Sub\\Deeper\\e.wav"));

    Path entry;
    DirectoryIterator walker(FileType::byIndex(0), Path("C:\\Tree\\"), DirectoryIterator::Descend);
    while (walker.next(entry)) {
        if (entry.kind != Path::File)
            continue;
        EXPECT_EQ(entry.fileType, entry.extension == ".wav" ? FileType::byIndex(3) : entry.extension == ".txt" ? nullptr
                                                                                                               : FileType::byIndex(15))
            << entry.fullText;
    }
}

TEST_F(DirectoryWalk, EmptyOrMissingFolderEndsAtOnce)
{
    ASSERT_TRUE(Path("C:\\Empty\\").createDirectory());
    EXPECT_TRUE(walk(0, "C:\\Empty\\", DirectoryIterator::Descend).empty());
    EXPECT_TRUE(walk(0, "C:\\Missing\\", DirectoryIterator::Descend).empty());
}

TEST_F(DirectoryWalk, StopsAtTheDepthLimit)
{
    std::string deep = "C:\\Deep\\";
    for (int level = 0; level < DirectoryIterator::kMaxLevels + 5; ++level)
        deep += "d\\";
    ASSERT_TRUE(Path(deep).createDirectories(true));

    // Folders 1 to 100 below the start are listed; the 100th is not entered.
    const auto seen = walk(1, "C:\\Deep\\", DirectoryIterator::Descend);
    ASSERT_EQ(seen.size(), std::size_t(DirectoryIterator::kMaxLevels));
    std::string last = "C:\\Deep\\";
    for (int level = 0; level < DirectoryIterator::kMaxLevels; ++level)
        last += "d\\";
    EXPECT_EQ(seen.back(), last);
}
