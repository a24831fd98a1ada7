/*
 * Checks how Path splits a text into drive, directory, name, extension and sub path, and how it
 * rebuilds the text when a part is changed. The first four parts joined always have to give
 * fullText; the sub path, from < on, is held beside it. Splitting gives a type to drives and
 * directories, while a file gets one only through detectFileType, which looks its extension up
 * among the registered types. Types are compared by their slot in that registry, so the library
 * has to be running. Enclosing folders, walking the components and UTF-16 output are covered at
 * the end.
 */
#include "gp/Path.h"
#include "gp/PathComponents.h"

#include "support/StartedLibrary.h"

#include <gtest/gtest.h>

using namespace ZEL::GP;

namespace {

class PathTest : public ZEL::GP::test::StartedLibrary {};

// Lets the tables hold plain numbers: a negative slot stands for no type, others are looked up
// when the row runs.
FileType* slot(int index) { return index < 0 ? nullptr : FileType::byIndex(index); }

} // namespace

TEST_F(PathTest, SplitsTextIntoItsParts)
{
    const std::string longName(300, 'n');
    const struct {
        const char* text;
        std::string fullText, drive, directory, name, extension, subPath;
        Path::Kind kind;
        int typeSlot; // -1: no type
        const char* over = nullptr; // set by setFromText over a path made from this text
    } cases[] = {
        {"C:", "C:", "C:", "", "", "", "", Path::Drive, 2},
        {"d:", "d:", "d:", "", "", "", "", Path::Drive, 2},
        {"C:\\", "C:\\", "C:", "\\", "", "", "", Path::Directory, 1},
        {"C:/Users/x/file.txt", "C:\\Users\\x\\file.txt", "C:", "\\Users\\x\\", "file", ".txt", "", Path::File, -1},
        {"\\\\server\\share\\folder\\file.txt", "\\\\server\\share\\folder\\file.txt", "\\\\server\\share", "\\folder\\",
            "file", ".txt", "", Path::File, -1},
        {"\\\\server", "\\\\server", "\\\\server", "", "", "", "", Path::Drive, 2},
        {"\\\\server\\share", "\\\\server\\share", "\\\\server\\share", "", "", "", "", Path::Drive, 2},
        // An empty share name splits at the second separator.
        {"\\\\server\\\\x", "\\\\server\\\\x", "\\\\server\\", "\\", "x", "", "", Path::File, -1},
        {"C:\\data\\lib.zpk<item.wav", "C:\\data\\lib.zpk", "C:", "\\data\\", "lib", ".zpk", "<item.wav", Path::File, -1},
        {"C:\\a<b\\file.txt", "C:\\a<b\\file.txt", "C:", "\\a<b\\", "file", ".txt", "", Path::File, -1},
        {"C:\\x\\.hidden", "C:\\x\\.hidden", "C:", "\\x\\", ".hidden", "", "", Path::File, -1},
        {"C:\\a.b\\c", "C:\\a.b\\c", "C:", "\\a.b\\", "c", "", "", Path::File, -1},
        {"relative\\file.tar.gz", "relative\\file.tar.gz", "", "relative\\", "file.tar", ".gz", "", Path::File, -1},
        {"C:\\dir\\", "C:\\dir\\", "C:", "\\dir\\", "", "", "", Path::Directory, 1},
        {"", "", "", "", "", "", "", Path::Empty, -1},
        // Malformed UTF-8 is dropped, as the round trip through UTF-16 does.
        {"C:\\a\xff"
         "b.txt",
            "C:\\ab.txt", "C:", "\\", "ab", ".txt", "", Path::File, -1},
        // A whole new text keeps nothing of the path it replaces.
        {"C:\\b\\new.txt", "C:\\b\\new.txt", "C:", "\\b\\", "new", ".txt", "", Path::File, -1, "C:\\a\\lib.fcn<item"},
        {"C:\\b\\new.txt", "C:\\b\\new.txt", "C:", "\\b\\", "new", ".txt", "", Path::File, -1, "C:\\a\\"},
        // Long parts are kept whole.
        {nullptr, "C:\\" + longName + "\\" + longName + ".x", "C:", "\\" + longName + "\\", longName, ".x", "", Path::File,
            -1},
    };
    // The rows fix where the cuts fall. A network drive is server and share together. Only the
    // last dot starts an extension, so file.tar.gz gives file.tar and .gz, and a leading dot
    // belongs to the name. A < counts only after the last separator: C:\a<b\file.txt has no sub
    // path.
    for (const auto& c : cases) {
        // A row without text uses its expected fullText as input, which suits the name built at
        // run time.
        const std::string text = c.text ? c.text : c.fullText;
        Path path(text);
        // One such row starts with a sub path, the other with the directory type; either would
        // show if setFromText left it behind.
        if (c.over) {
            path = Path(c.over);
            path.setFromText(text);
        }
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(path.fullText, c.fullText);
        EXPECT_EQ(path.drive, c.drive);
        EXPECT_EQ(path.directory, c.directory);
        EXPECT_EQ(path.name, c.name);
        EXPECT_EQ(path.extension, c.extension);
        EXPECT_EQ(path.subPath, c.subPath);
        EXPECT_EQ(path.kind, c.kind);
        EXPECT_EQ(path.fileType, slot(c.typeSlot));
        EXPECT_EQ(path.fullText, path.drive + path.directory + path.name + path.extension);
    }
}

TEST_F(PathTest, SettersRebuildAndSplitAgain)
{
    Path drive;
    // The constructor makes a Directory of this same text; setDrive keeps the kind Drive even
    // though a directory part is present.
    drive.setDrive("C:\\");
    EXPECT_EQ(drive.kind, Path::Drive);
    EXPECT_EQ(drive.directory, "\\");

    Path folder;
    // The closing separator is added; without it x would be split off as a name.
    folder.setDirectory("C:/Users/x");
    EXPECT_EQ(folder.fullText, "C:\\Users\\x\\");
    EXPECT_EQ(folder.kind, Path::Directory);
    EXPECT_EQ(folder.fileType, FileType::byIndex(1));

    Path item("C:\\data\\lib.zpk<item.wav");
    // A directory text that has a drive replaces the old drive too. The sub path stays but is no
    // part of fullText.
    item.setDirectory("D:\\other");
    EXPECT_EQ(item.fullText, "D:\\other\\lib.zpk");
    EXPECT_EQ(item.subPath, "<item.wav");
    EXPECT_EQ(item.kind, Path::File);
    // With false the drive is kept, so D: remains from the call before.
    item.setDirectory("\\moved\\", false);
    EXPECT_EQ(item.fullText, "D:\\moved\\lib.zpk");

    Path file("C:\\a\\song.aif");
    file.setExtension("wav");
    EXPECT_EQ(file.fullText, "C:\\a\\song.wav");
    // With true the text is appended as it stands, without a dot. Splitting again then finds no
    // extension, and song_old is all name.
    file.setExtension("_old", true);
    EXPECT_EQ(file.fullText, "C:\\a\\song_old");
    EXPECT_EQ(file.extension, "");
    // setFileName replaces name and extension; setBaseName leaves the extension, so .mid survives.
    file.setFileName("take.mid");
    file.setBaseName("take2");
    EXPECT_EQ(file.fullText, "C:\\a\\take2.mid");

    Path named("C:\\a\\");
    // The path was a directory with a directory type; both have to change once a name is added.
    named.setFileName("readme.txt");
    EXPECT_EQ(named.kind, Path::File);
    EXPECT_EQ(named.fileType, nullptr);
    // False leaves out the drive here, and the extension in getName.
    EXPECT_EQ(named.getDirectory(false), "\\a\\");
    EXPECT_EQ(named.getName(false), "readme");
    EXPECT_EQ(named.toForwardSlashes(), "C:/a/readme.txt");

    named.clear();
    EXPECT_TRUE(named.isEmpty());
    EXPECT_EQ(named.toForwardSlashes(), "");
}

TEST_F(PathTest, DetectsTheTypeThatClaimsTheExtension)
{
    const struct {
        const char* text;
        int expected; // -1: keeps the type held before
    } cases[] = {
        {"C:\\pic\\PHOTO.JPG", 12},
        {"C:\\a.wav", 3},
        {"C:\\a.Xml", 15},
        {"C:\\noext", -1},
        {"C:\\folder\\", -1},
        {"C:\\a.qqq", -1},
        {"C:\\a.*", -1},
    };
    // Letter case does not matter: PHOTO.JPG and a.Xml are found. No extension, an unknown one and
    // * find nothing.
    for (const auto& c : cases) {
        Path path(c.text);
        FileType* before = path.fileType;
        EXPECT_EQ(path.detectFileType(), c.expected >= 0) << c.text;
        EXPECT_EQ(path.fileType, c.expected >= 0 ? FileType::byIndex(c.expected) : before) << c.text;
    }

    // An extension claimed by two types gives no type.
    FileType* other = FileType::registerType("Other WAV", "Other WAVs");
    // The built-in type in slot 3 already claims wav, so the extension now has two owners and
    // neither is chosen.
    FileType::addExtension("wav", other);
    Path twice("C:\\a.wav");
    EXPECT_FALSE(twice.detectFileType());
    EXPECT_EQ(twice.fileType, nullptr);

    EXPECT_EQ(FileType::primaryExtension(FileType::byIndex(7)), "exe");
    EXPECT_EQ(FileType::primaryExtension(nullptr), "*");
    EXPECT_EQ(FileType::byIndex(16), nullptr);
}

TEST_F(PathTest, EnclosingPath)
{
    const struct {
        const char* text;
        bool result;
        const char* parent;
        Path::Kind kind;
    } cases[] = {
        {"C:\\", false, "", Path::Empty},
        {"C:\\a\\", true, "C:", Path::Drive},
        {"C:\\a\\b\\", true, "C:\\a\\", Path::Directory},
        {"C:", false, "C:", Path::Drive},
        {"", false, "", Path::Empty},
        {"C:\\a\\f.txt", true, "C:\\a\\", Path::Directory},
        {"f.txt", true, "", Path::Empty},
    };
    for (const auto& c : cases) {
        // Starts with another path, so each row also shows that out is overwritten, even when the
        // answer is false.
        Path out("X:\\stale\\");
        EXPECT_EQ(Path(c.text).parent(out), c.result) << c.text;
        EXPECT_EQ(out.fullText, c.parent) << c.text;
        EXPECT_EQ(out.kind, c.kind) << c.text;
    }
}

TEST_F(PathTest, ComponentsFromEitherEnd)
{
    // The doubled and the closing separator must not yield empty components.
    const std::string text = "C:\\Users\\\\x\\";
    PathComponents back(text);
    std::vector<std::string> seen;
    for (; !back.atEnd(); back.previous())
        seen.push_back(back.current());
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "Users", "C:"}));

    seen.clear();
    // Walking forwards also skips a leading separator, so both directions give the same three
    // components.
    for (auto front = PathComponents::fromFront("\\" + text); !front.atEnd(); front.next())
        seen.push_back(front.current());
    EXPECT_EQ(seen, (std::vector<std::string>{"C:", "Users", "x"}));
}

TEST_F(PathTest, WideTextIsUtf16)
{
    // The accented letter is two bytes in UTF-8 and one UTF-16 unit; the last character is four
    // bytes and becomes a surrogate pair.
    EXPECT_EQ(Path("C:\\caf\xc3\xa9\\\xf0\x9f\x8e\xb9.wav").wideText(), u"C:\\caf\u00e9\\\U0001F3B9.wav");
}
