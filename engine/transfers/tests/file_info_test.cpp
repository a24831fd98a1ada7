/*
 * Checks how download descriptions are read from metalink XML, written back, compared and judged
 * fit for use. Reading is lenient: an unusable size or source is left out and the file entry
 * stays. validateList is strict and decides whether a list may be downloaded. Many cases start
 * from the complete description that file builds and spoil one thing, so a refusal can be traced
 * to that one change.
 */
#include "transfers/FileInfo.h"

#include <zelxml/Document.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using ZEL::PX3::FileInfo;

namespace {

// Reads a metalink text; false when it is no metalink.
bool read(const std::string& text, std::vector<FileInfo>& files)
{
    zelxml::Document document;
    document.parse(text.data(), text.size());
    xercesc::DOMElement* root = nullptr;
    return document.element(root, -1) && FileInfo::readMetalink(root, files);
}

// Builds a description that validateList accepts: a plain name, a size, a 64-digit sha-256 and one
// https source.
FileInfo file(const std::string& name)
{
    FileInfo f;
    f.name = name;
    f.size = 1234;
    f.hasSize = true;
    f.hashes["sha-256"] = std::string(64, 'a');
    f.sources.push_back({"https://mirror.example/" + name, 1, "de"});
    return f;
}

} // namespace

TEST(FileInfo, ReadsEntriesInDocumentOrder)
{
    const std::string text =
        "<metalink xmlns=\"urn:ietf:params:xml:ns:metalink\">"
        "<file name=\"a.zip\"><size>10</size><hash type=\"SHA-256\">ABCDEF</hash>"
        "<url priority=\"2\" location=\"us\">https://one.example/a.zip</url><url priority=\"1\">http://two.example/a.zip</url></file>"
        "<other/><file name=\"b.exe\"><size>x12</size></file></metalink>";
    // Starts with a leftover entry to show that reading replaces the list and does not append to
    // it.
    std::vector<FileInfo> files{file("stale")};
    ASSERT_TRUE(read(text, files));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "a.zip");
    EXPECT_EQ(files[0].size, 10u);
    EXPECT_TRUE(files[0].hasSize);
    // Both the hash type and its value come back in lower case, whatever the document used.
    EXPECT_EQ(files[0].hashes.at("sha-256"), "abcdef");
    ASSERT_EQ(files[0].sources.size(), 2u);
    EXPECT_EQ(files[0].sources[0].url, "https://one.example/a.zip");
    EXPECT_EQ(files[0].sources[0].priority, 2);
    EXPECT_EQ(files[0].sources[0].location, "us");
    // "x12" costs the entry its size but not its place in the list.
    EXPECT_FALSE(files[1].hasSize); // not a number
    EXPECT_TRUE(files[1].sources.empty());

    EXPECT_FALSE(read("<html><file name=\"a\"/></html>", files));
    // An empty metalink is a success with no files, whereas another root element is a failure.
    EXPECT_TRUE(read("<metalink/>", files));
    EXPECT_TRUE(files.empty());
}

TEST(FileInfo, ValidateList)
{
    EXPECT_TRUE(FileInfo::validateList({file("a.zip"), file("b.zip")}));
    EXPECT_FALSE(FileInfo::validateList({}));
    // Names that differ only in case would meet in one file on Windows, so they count as
    // duplicates.
    EXPECT_FALSE(FileInfo::validateList({file("a.zip"), file("A.ZIP")}));
    // Refused are the empty name, dot names, anything with a separator or colon, and control
    // characters.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\\\b", "C:x", "tab\\there", "bell\a"})
        EXPECT_FALSE(FileInfo::validateList({file(bad)})) << bad;
    FileInfo noSource = file("n.zip");
    noSource.sources.clear();
    EXPECT_FALSE(FileInfo::validateList({noSource}));
}

TEST(FileInfo, WrittenMetalinksReadBackEqual)
{
    // This entry has no size, so validateList would refuse it; writing and reading do not ask for
    // that. The ampersand and quotes in its address, like the signs in the first name, survive
    // only if they are escaped.
    FileInfo second = file("second.bin");
    second.hasSize = false;
    second.size = 0;
    second.hashes["md5"] = std::string(32, 'b');
    second.sources.push_back({"http://plain.example/second.bin?x=1&y=\"2\"", 5, ""});
    const std::vector<FileInfo> files{file("first <&> one.zip"), second};
    std::string text;
    ASSERT_TRUE(FileInfo::writeMetalink(files, text));
    std::vector<FileInfo> back;
    ASSERT_TRUE(read(text, back));
    EXPECT_EQ(back, files);

    std::string empty;
    ASSERT_TRUE(FileInfo::writeMetalink({}, empty));
    ASSERT_TRUE(read(empty, back));
    EXPECT_TRUE(back.empty());
}

TEST(FileInfo, OnlyWebSourcesAreRead)
{
    std::vector<FileInfo> files;
    ASSERT_TRUE(read("<metalink><file name=\"b.zip\"><url>ftp://two/b.zip</url><url>file:///etc/passwd</url>"
                     "<url>HTTPS://three/b.zip</url><url>http://four/b.zip</url></file></metalink>",
        files));
    ASSERT_EQ(files.size(), 1u);
    // The ftp and file addresses are dropped. The scheme is matched without regard to case, yet
    // the address is kept as written.
    ASSERT_EQ(files[0].sources.size(), 2u);
    EXPECT_EQ(files[0].sources[0].url, "HTTPS://three/b.zip");
    EXPECT_EQ(files[0].sources[1].url, "http://four/b.zip");
}

TEST(FileInfo, AListNeedsSizeSha256AndAWebSource)
{
    struct Case {
        const char* what;
        std::function<void(FileInfo&)> change;
    };
    // Each change breaks one requirement: "abc" is hex but not 64 digits long, and 'g' is the
    // first letter beyond the hex digits.
    const Case cases[] = {
        {"no size", [](FileInfo& f) { f.hasSize = false; }},
        {"md5 only", [](FileInfo& f) { f.hashes = {{"md5", std::string(32, '0')}}; }},
        {"sha-1 only", [](FileInfo& f) { f.hashes = {{"sha-1", std::string(40, '0')}}; }},
        {"sha-256 too short", [](FileInfo& f) { f.hashes["sha-256"] = "abc"; }},
        {"sha-256 not hex", [](FileInfo& f) { f.hashes["sha-256"] = std::string(64, 'g'); }},
        {"no acceptable source", [](FileInfo& f) { f.sources = {{"ftp://x/y", 1, ""}}; }},
    };
    for (const Case& c : cases) {
        FileInfo f = file("a.zip");
        c.change(f);
        EXPECT_FALSE(FileInfo::validateList({f})) << c.what;
    }
}

TEST(FileInfo, ASizeIsPlainDecimalDigitsThatFit64Bits)
{
    struct Case {
        const char* text;
        bool hasSize;
        std::uint64_t size;
    };
    // White space around the digits and leading zeros are allowed. The limit is 2^64 - 1, so the
    // number one higher counts as no size and does not wrap to 0. A no-break space is not trimmed,
    // and digits outside ASCII are refused.
    const Case cases[] = {
        {"0", true, 0},
        {"7", true, 7},
        {" 7", true, 7},
        {"\n\t 7 \r\n", true, 7},
        {"007", true, 7},
        {"18446744073709551615", true, 18446744073709551615ull},
        {"<![CDATA[42]]>", true, 42},
        {"18446744073709551616", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"1&gt;", false, 0},
        {"-1", false, 0},
        {"+7", false, 0},
        {"7 7", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {"12abc", false, 0},
        {"&#xA0;7", false, 0},
        {"\xEF\xBC\x97", false, 0}, // a full-width digit seven
    };
    for (const Case& c : cases) {
        std::vector<FileInfo> files;
        ASSERT_TRUE(read(std::string("<metalink><file name=\"a.zip\"><size>") + c.text + "</size></file></metalink>", files))
            << c.text;
        ASSERT_EQ(files.size(), 1u) << c.text;
        EXPECT_EQ(files[0].hasSize, c.hasSize) << c.text;
        // An unusable size reads as 0, so hasSize alone tells it from a real 0.
        EXPECT_EQ(files[0].size, c.size) << c.text;

        // Whatever the size text, a written description reads back equal and is judged alike.
        FileInfo complete = file("a.zip");
        // The entry just read has no hash or source; moving its size into a complete description
        // makes the size the only thing that can fail.
        complete.hasSize = files[0].hasSize;
        complete.size = files[0].size;
        EXPECT_EQ(FileInfo::validateList({complete}), c.hasSize) << c.text;
        std::string text;
        ASSERT_TRUE(FileInfo::writeMetalink(files, text)) << c.text;
        std::vector<FileInfo> back;
        ASSERT_TRUE(read(text, back)) << c.text;
        EXPECT_EQ(back, files) << c.text;
    }
}

TEST(FileInfo, SizesCountForEqualityOnlyWhereBothHaveOne)
{
    FileInfo a = file("a.zip");
    FileInfo b = a;
    // 1234 against 1235 counts while both flags are set, is ignored once both are cleared, and a
    // flag on one side alone makes the two unequal.
    b.size = a.size + 1;
    EXPECT_NE(a, b);
    a.hasSize = b.hasSize = false;
    EXPECT_EQ(a, b);
    b.hasSize = true;
    EXPECT_NE(a, b);
}
