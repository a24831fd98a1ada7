/*
 * Checks how resource descriptors turn into folder names, level keys and XML metadata, and how
 * item cells are read with keys drawn from a seeded generator. The name tests compare whole
 * strings, the metadata tests parse XML text and ask a descriptor whether it matches, and the key
 * tests recompute the expected numbers with std::mt19937. A successful match also stores the
 * version found in the XML in the descriptor, so the metadata tests work on mutable descriptors
 * and read the version afterwards.
 */
#include "engine/Blowfish.h"
#include "engine/ItemKeys.h"
#include "engine/ResourceDescriptor.h"

#include <gp/Digest.h>
#include <zelxml/Document.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace ZEL::PX3;
using zel::commons::VersionNumber;

namespace {

// The aggregate is filled in the order version, vendor, name, type, which is not the order of the
// parameters.
ResourceDescriptor descriptor(const char* vendor, const char* name, const char* type, const char* version = "0")
{
    return ResourceDescriptor{VersionNumber::fromString(version), vendor, name, type};
}

// The descriptor is taken by non-const reference because a match writes the document's version
// into it. Malformed text is passed on too, so matchesMetaXml has to answer false for whatever the
// parse left in the document.
bool matches(ResourceDescriptor& own, const std::string& xml)
{
    zelxml::Document document;
    document.parse(xml.data(), xml.size());
    return own.matchesMetaXml(document);
}

} // namespace

// A name of kept characters only is just lower-cased. As soon as one has to be dropped, an
// underscore and an MD5 are appended, so ".." cannot survive as a step to the parent folder.
TEST(ResourceNames, SafeFolderNames)
{
    // The digest covers the text before lower-casing and dropping, which keeps "a.b" apart from a
    // plain "ab".
    const auto md5 = [](const std::string& text) { return ZEL::GP::digestHexOfText(text, ZEL::GP::DigestMd5); };
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"Abc", "abc"},
        {"Keys Pro+ -_9", "keys pro+ -_9"},
        {"a.b", "ab_" + md5("a.b")},
        {"..", "_" + md5("..")},
        {"C:\\x", "cx_" + md5("C:\\x")},
        // The separator word becomes "|" before the digest, and "|" is dropped from the name.
        {"A[location-separator]B", "ab_" + md5("A|B")},
        {"Ünïcode", "ncode_" + md5("Ünïcode")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeFolderName(c.text), c.expected) << c.text;

    // Each part of the path follows the folder name rule by itself. Empty parts vanish and a
    // closing backslash is added, except that an empty path stays empty.
    EXPECT_EQ(safeRelativePath("Sub\\Deeper"), "sub\\deeper\\");
    EXPECT_EQ(safeRelativePath("\\a\\\\B\\"), "a\\b\\");
    EXPECT_EQ(safeRelativePath("..\\x"), "_" + md5("..") + "\\x\\");
    EXPECT_EQ(safeRelativePath(""), "");
}

TEST(ResourceNames, LevelKeysAndFolders)
{
    EXPECT_EQ(resourceLevelKey(descriptor("V", "N", "image")), "V|N");
    // Without a vendor the separator is left out as well, so the key is "N" and not "|N".
    EXPECT_EQ(resourceLevelKey(descriptor("", "N", "image")), "N");
    EXPECT_EQ(resourceFolderPath(descriptor("Acme Audio", "Keys", "image")), "acme audio\\keys\\");
    EXPECT_EQ(resourceFolderPath(descriptor("", "Keys", "image")), "keys\\");
}

TEST(ResourceMeta, WrittenMetaMatchesItsOwnSet)
{
    for (const auto& own : {descriptor("Acme", "Keys", "image", "1.2.3.4"), descriptor("", "Keys", "color", "2")}) {
        zelxml::Document document;
        ASSERT_TRUE(own.writeXml(document));
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(zelxml::serialize(document, bytes));
        const std::string xml(bytes.begin(), bytes.end());
        // The vendor element is written only for a non-empty vendor; the second descriptor covers
        // its absence.
        EXPECT_EQ(xml.find("<vendor>") != std::string::npos, !own.vendor.empty()) << xml;
        EXPECT_NE(xml.find("version=\"" + own.version.toString(4) + "\""), std::string::npos) << xml;
        // The reader starts with a default version, so the equality below shows that the match
        // copied the version out of the XML.
        ResourceDescriptor reader{VersionNumber(), own.vendor, own.name, own.type};
        EXPECT_TRUE(matches(reader, xml)) << xml;
        EXPECT_EQ(reader.version, own.version);
    }
}

TEST(ResourceMeta, MatchingRules)
{
    const struct {
        const char* what;
        const char* xml;
        bool matches;
    } cases[] = {
        {"same set", R"(<resource version="1.0"><vendor>Acme</vendor><name>Keys</name><type>image</type></resource>)", true},
        {"letter case aside", R"(<resource version="1.0"><vendor>ACME</vendor><name>keys</name><type>IMAGE</type></resource>)", true},
        {"another root", R"(<resources version="1.0"><vendor>Acme</vendor><name>Keys</name><type>image</type></resources>)", false},
        {"no version", R"(<resource><vendor>Acme</vendor><name>Keys</name><type>image</type></resource>)", false},
        {"another name", R"(<resource version="1.0"><vendor>Acme</vendor><name>Keys2</name><type>image</type></resource>)", false},
        {"no vendor is the empty vendor", R"(<resource version="1.0"><name>Keys</name><type>image</type></resource>)", false},
        {"no type", R"(<resource version="1.0"><vendor>Acme</vendor><name>Keys</name></resource>)", false},
        {"the last element for this system counts",
            R"(<resource version="1.0"><vendor>Acme</vendor><name>Other</name><name>Keys</name><name platform="Mac">Mac</name><type>image</type></resource>)",
            true},
        {"an element for another system is ignored",
            R"(<resource version="1.0"><vendor>Acme</vendor><name>Keys</name><name platform="Mac">Other</name><type>image</type></resource>)",
            true},
        {"not XML", "resource version=1", false},
    };
    for (const auto& c : cases) {
        // The blanks around the type must not prevent a match with "image". The descriptor is made
        // anew for each case because a match changes its version.
        ResourceDescriptor own = descriptor("Acme", "Keys", " image ");
        EXPECT_EQ(matches(own, c.xml), c.matches) << c.what;
    }
    // The counterpart of the empty vendor case above: a set without a vendor does match XML
    // without a vendor element.
    ResourceDescriptor own = descriptor("", "Keys", "image");
    EXPECT_TRUE(matches(own, R"(<resource version="3.1"><name>Keys</name><type>image</type></resource>)"));
    EXPECT_EQ(own.version, VersionNumber::fromString("3.1"));
}

TEST(ItemKeys, OutputsOfTheSeededGeneratorKeptPerSeed)
{
    std::mt19937 reference(itemKeySeed());
    // Indexes count from 0, so reaching output 1000 takes 1001 numbers.
    std::vector<std::uint32_t> outputs(1001);
    for (auto& output : outputs)
        output = std::uint32_t(reference());

    std::uint32_t number = 0;
    ASSERT_TRUE(itemKeyNumber(itemKeySeed(), 1000, number));
    EXPECT_EQ(number, outputs[1000]);
    // Asking for 10 after 1000 shows that earlier outputs stay available once the generator has
    // moved past them.
    ASSERT_TRUE(itemKeyNumber(itemKeySeed(), 10, number));
    EXPECT_EQ(number, outputs[10]);
    EXPECT_EQ(itemKeyText(0), std::to_string(outputs[0]));
    // Another seed has a generator of its own.
    ASSERT_TRUE(itemKeyNumber(5489u, 0, number));
    // The C++ standard fixes the sequence of mt19937, and this is its first output for the default
    // seed 5489.
    EXPECT_EQ(number, 3499211612u);
    // A seqidx from a hostile table has no key, rather than a list grown without end.
    EXPECT_FALSE(itemKeyNumber(itemKeySeed(), kMaxItemKeyIndex + 1, number));
    EXPECT_EQ(itemKeyText(kMaxItemKeyIndex + 1), "");
}

TEST(ItemKeys, CellsDecipherWithTheirColumnsKey)
{
    const std::uint64_t index = resourceItemKeyIndex(7, ItemNameColumn);
    EXPECT_EQ(index, 36u);
    const std::string cell = blowfishTextWithKey("logo", itemKeyText(index), false);
    EXPECT_EQ(decipherItemCell(cell, index), "logo");
    // The value column of the same resource has another key, so a cell read as the wrong column
    // does not give its text.
    EXPECT_NE(decipherItemCell(cell, resourceItemKeyIndex(7, ItemValueColumn)), "logo");
    EXPECT_EQ(decipherItemCell("", index), "");
    // Text that cannot be decoded and an index without a key both read as an empty cell, with no
    // separate error.
    EXPECT_EQ(decipherItemCell("not base64 !", index), "");
    EXPECT_EQ(decipherItemCell(cell, kMaxItemKeyIndex + 1), "");
}
