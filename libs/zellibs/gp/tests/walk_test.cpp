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

// Each entry is the path its folder's text and its host name make when set one after the other,
// part for part: odd host names (dots, no extension, a container item's "<", a backslash, a
// character beyond ASCII, malformed UTF-8) and entries of a folder whose own name is malformed.
TEST_F(DirectoryWalk, EntriesAreThePathsTheirTextsMake)
{
    const std::string odd = host("C:\\Odd");
    const std::string badFolder = "Dir\xfe";
    const std::vector<std::string> files = {"plain.xml", "two.dots.XML", "noext", "end.", "name<item.xml",
        "back\\slash.xml", "\xc3\xbc"
                           "ber.xml",
        "bad\xff.xml", "\xc3.xml", "dot.\xe2\x82", "Sub.d/inner.Xml", badFolder + "/x.xml"};
    for (const auto& file : files)
        ASSERT_TRUE(zel::test::writeFile(odd + "/" + file, "x")) << file;

    struct Parts {
        std::string fullText, drive, directory, name, extension, subPath;
        FileType* fileType;
        Path::Kind kind;
        bool operator<(const Parts& other) const { return fullText < other.fullText; }
        bool operator==(const Parts& other) const
        {
            return fullText == other.fullText && drive == other.drive && directory == other.directory && name == other.name
                && extension == other.extension && subPath == other.subPath && fileType == other.fileType && kind == other.kind;
        }
    };
    const auto partsOf = [](const Path& p) {
        return Parts{p.fullText, p.drive, p.directory, p.name, p.extension, p.subPath, p.fileType, p.kind};
    };
    // What the entry's path must be: the folder's text, then the file's name (or the folder's text
    // with its name as a new folder text).
    const auto expectedFile = [&](const std::string& folder, const std::string& name) {
        Path p;
        p.setDirectory(folder);
        p.setFileName(name, true);
        p.detectFileType();
        return partsOf(p);
    };
    const auto expectedFolder = [&](const std::string& folderText) {
        Path p;
        p.setDirectory(folderText);
        return partsOf(p);
    };
    std::vector<Parts> top; // the folder's own entries
    std::vector<Parts> below; // the entries of its folders
    for (const auto& file : files) {
        const std::size_t slash = file.find('/');
        if (slash == std::string::npos) {
            top.push_back(expectedFile("C:\\Odd\\", file));
            continue;
        }
        const std::string sub = "C:\\Odd\\" + file.substr(0, slash) + "\\";
        top.push_back(expectedFolder(sub));
        below.push_back(expectedFile(sub, file.substr(slash + 1)));
    }

    for (const std::uint32_t options : {0u, DirectoryIterator::Descend}) {
        DirectoryIterator walker(FileType::byIndex(0), Path("C:\\Odd\\"), options);
        std::vector<Parts> seen;
        Path entry;
        while (walker.next(entry))
            seen.push_back(partsOf(entry));
        std::vector<Parts> wanted = top;
        if (options == DirectoryIterator::Descend)
            wanted.insert(wanted.end(), below.begin(), below.end());
        std::sort(seen.begin(), seen.end());
        std::sort(wanted.begin(), wanted.end());
        ASSERT_EQ(seen.size(), wanted.size()) << "options " << options;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_TRUE(seen[i] == wanted[i]) << seen[i].fullText << " | " << wanted[i].fullText << " name " << seen[i].name
                                              << "/" << wanted[i].name << " ext " << seen[i].extension << "/"
                                              << wanted[i].extension << " sub " << seen[i].subPath << "/"
                                              << wanted[i].subPath;
        }
    }
    // The XML files among them keep their type.
    EXPECT_EQ(walk(15, "C:\\Odd\\", 0).size(), 5u);
}
