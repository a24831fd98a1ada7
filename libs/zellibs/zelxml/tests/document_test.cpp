/*
 * Checks the XML layer by round trips through memory, block streams of a fixed size, files and
 * items inside a container file. Most tests save a document, compare the bytes with what serialize
 * gives, and load them into a second document. Failure cases use streams that are too small,
 * patched headers and unusable paths; a load that fails must also drop the document held before.
 * Tests on files share a fixture that starts the library and parses the sample first. The last two
 * expect a wrong start to end the process with a report.
 */
#include "zelxml/Document.h"
#include "zelxml/ElementCursor.h"
#include "zelxml/Init.h"
#include "zelxml/Nodes.h"

#include "support/BlockStream.h"
#include "support/ContainerWriter.h"
#include "support/StartedLibrary.h"
#include "support/StoragePaths.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using xercesc::DOMElement;
using xercesc::DOMNode;
using zel::test::BlockStream;
using zel::test::filePath;
using zel::test::hostOf;

namespace {

// The line break inside the raw string puts a whitespace text node next to the markup's first line
// only outside the root, so Product is the first child of Data.
const std::string kProduct = R"(<?xml version="1.0" encoding="UTF-8"?>
<Data><Product id="P-1" name="Grüße"><Name>Orvane</Name><Version>2</Version></Product></Data>)";

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Turns the result and the out parameter of element into one pointer that is null without a root.
DOMElement* root(const zelxml::Document& document)
{
    DOMElement* element = nullptr;
    return document.element(element, -1) ? element : nullptr;
}

TEST(Document, NotXmlOrMalformedLeavesNoRootElement)
{
    // In order: no text, no markup, crossed tags, an unclosed tag, and a declaration without a
    // root element.
    for (const std::string text : {"", "not xml at all", "<a><b></a>", "<a>", "<?xml version=\"1.0\"?>"}) {
        SCOPED_TRACE(text);
        zelxml::Document document;
        // Broken text doesn't make parse return false; the failure shows in the missing root.
        EXPECT_TRUE(document.parse(bytesOf(text)));
        EXPECT_EQ(root(document), nullptr);
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(zelxml::serialize(document, out));
    }
}

// Changes an existing attribute, adds a new one, replaces a text and adds an element, then checks
// all four in a document parsed from the saved bytes.
TEST(Document, EditSaveAndParseAgain)
{
    zelxml::Document document;
    ASSERT_TRUE(document.parse(bytesOf(kProduct)));
    DOMElement* data = root(document);
    ASSERT_NE(data, nullptr);

    zelxml::ElementCursor cursor(data);
    ASSERT_TRUE(cursor.findChild("Product"));
    // The anchor is the element just found, so the pointer stays usable while the cursor moves on.
    DOMElement* product = static_cast<DOMElement*>(cursor.anchor());
    EXPECT_EQ(zelxml::attributeCopy(product, "name"), "Grüße");
    zelxml::setAttribute(product, "id", "P-2");
    zelxml::setAttribute(product, "installed", "1");
    ASSERT_TRUE(cursor.toFirstChild("Version"));
    // Replaces the text "2" of Version. The negative value also checks that the sign survives
    // saving and reading back.
    cursor.setTextInt(-17);
    cursor.toParent();
    DOMElement* path = nullptr;
    const std::string folder = "C:\\Program Files\\Velmora";
    zelxml::createChildElement(product, "Path", &folder, path);
    ASSERT_NE(path, nullptr);

    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(zelxml::serialize(document, saved));
    const std::string text(saved.begin(), saved.end());
    // Pretty-printed: one element per line, children indented.
    EXPECT_NE(text.find("\n  <Product"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    <Name>Orvane</Name>"), std::string::npos) << text;

    zelxml::Document again;
    ASSERT_TRUE(again.parse(saved));
    zelxml::ElementCursor check(root(again));
    ASSERT_TRUE(check.findChild("Product"));
    std::string id, installed;
    EXPECT_TRUE(zelxml::attributeString(check.anchor(), "id", id));
    EXPECT_EQ(id, "P-2");
    EXPECT_TRUE(zelxml::attributeValue(check.anchor(), "installed", installed));
    EXPECT_EQ(installed, "1");
    EXPECT_EQ(zelxml::attributeCopy(check.anchor(), "name"), "Grüße");
    ASSERT_TRUE(check.findChild("Version"));
    std::int32_t version = 0;
    check.textAsInt32(version);
    EXPECT_EQ(version, -17);
    // The search for Version made it the anchor; without this step Path would be looked for inside
    // Version and missed.
    check.toParent();
    ASSERT_TRUE(check.findChild("Path"));
    EXPECT_EQ(check.textOrEmpty(), folder);
    EXPECT_TRUE(check.missing().empty());
}

TEST(Document, CreatedDocumentIsBuiltAndSaved)
{
    zelxml::Document document;
    ASSERT_TRUE(document.create("Requirements"));
    DOMElement* requirements = root(document);
    ASSERT_NE(requirements, nullptr);
    EXPECT_EQ(zelxml::nodeName(requirements), "Requirements");
    zelxml::ElementCursor cursor(requirements);
    DOMNode* node = requirements;
    cursor.addChild(node, "Os");
    // A failed addChild would leave node on Requirements, and Min would then be created at the
    // wrong level.
    ASSERT_NE(node, requirements);
    cursor.addChildNamed(node, "Min");
    zelxml::ElementCursor::setText(node, "10");
    // Setting the text twice must keep one text node, so the output shows 11 and not 1011.
    zelxml::ElementCursor::setText(node, "11");

    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(zelxml::serialize(document, saved));
    const std::string text(saved.begin(), saved.end());
    EXPECT_NE(text.find("<Requirements>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Min>11</Min>"), std::string::npos) << text;
    // After release there is no root any more, although the Document object lives on.
    document.release();
    EXPECT_EQ(root(document), nullptr);
}

TEST(Document, StreamFormWithAndWithoutHeader)
{
    zelxml::Document document;
    ASSERT_TRUE(document.parse(bytesOf(kProduct)));
    std::vector<std::uint8_t> xml;
    ASSERT_TRUE(zelxml::serialize(document, xml));
    // The same magic number reads " LMX" with its lowest byte first and "XML " with its highest
    // first, so the text shows that the stream's byte order was applied.
    for (const auto& [byteOrder, magic] : {std::pair{1, " LMX"}, std::pair{2, "XML "}}) {
        SCOPED_TRACE(byteOrder);
        // 4096 bytes are more than the sample needs; written() returns the part that was filled,
        // as the size check below confirms.
        BlockStream stream(std::vector<std::uint8_t>(4096));
        stream.byteOrder = byteOrder;
        ASSERT_TRUE(document.saveToStream(stream, true));
        const std::vector<std::uint8_t> saved = stream.written();
        // 12 bytes are the three 32-bit header fields for magic, format and length.
        ASSERT_EQ(saved.size(), 12 + xml.size());
        EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), magic);
        EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 12, saved.end()), xml);

        // Saving left the position behind the last byte, so it must go back to the start before
        // loading.
        stream.storage()->seek(std::int64_t(0), ZEL::GP::SeekBegin);
        zelxml::Document loaded;
        // With length 0 the size comes from the header.
        ASSERT_TRUE(loaded.loadFromStream(stream, 0));
        ASSERT_NE(root(loaded), nullptr);
        EXPECT_EQ(zelxml::nodeName(root(loaded)), "Data");
    }

    BlockStream plain(std::vector<std::uint8_t>(4096));
    ASSERT_TRUE(document.saveToStream(plain, false));
    EXPECT_EQ(plain.written(), xml);
    plain.storage()->seek(std::int64_t(0), ZEL::GP::SeekBegin);
    zelxml::Document loaded;
    // Without a header nothing in the stream tells its length, and the storage is larger than the
    // XML, so the exact size is passed.
    ASSERT_TRUE(loaded.loadFromStream(plain, std::uint32_t(xml.size())));
    EXPECT_NE(root(loaded), nullptr);
}

// Saving has to report a short write wherever the room runs out, in the header or in the XML.
TEST(Document, StreamSaveThatDoesNotFitFails)
{
    zelxml::Document document;
    ASSERT_TRUE(document.parse(bytesOf(kProduct)));
    std::vector<std::uint8_t> xml;
    ASSERT_TRUE(zelxml::serialize(document, xml));
    // Room for 6 bytes takes the magic and half of the format field. The other two cases are
    // exactly one byte short, with and without the header.
    const std::pair<bool, std::size_t> cases[] = {{true, 6}, {true, 12 + xml.size() - 1}, {false, xml.size() - 1}};
    for (const auto& [withHeader, room] : cases) {
        SCOPED_TRACE(std::to_string(withHeader) + " " + std::to_string(room));
        BlockStream stream{std::vector<std::uint8_t>(room)};
        EXPECT_FALSE(document.saveToStream(stream, withHeader));
    }
}

TEST(Document, StreamLoadRefusesBadHeadersAndShortData)
{
    zelxml::Document document;
    ASSERT_TRUE(document.parse(bytesOf(kProduct)));
    BlockStream written(std::vector<std::uint8_t>(4096));
    ASSERT_TRUE(document.saveToStream(written, true));
    // Keeps the bytes of a valid stream, which each case below copies before patching, so no case
    // sees the change of another.
    const std::vector<std::uint8_t> good = written.written();

    struct Case {
        const char* what;
        std::size_t patchAt;
        std::uint8_t value;
        std::size_t limit;
    };
    // The header holds magic, format and length at bytes 0, 4 and 8, lowest byte first. Patching
    // byte 0 with ' ' keeps its value, so those two cases depend on the limit: 10 cuts the length
    // field in half, and 40 leaves 28 bytes of XML. 0x7F at byte 11 raises the announced length to
    // about 2 GB.
    const Case cases[] = {
        {"wrong magic", 0, 'X', SIZE_MAX},
        {"format above 1", 4, 2, SIZE_MAX},
        {"header cut short", 0, ' ', 10},
        {"fewer bytes than announced", 0, ' ', 40},
        {"length beyond the data", 11, 0x7F, SIZE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        bytes[c.patchAt] = c.value;
        BlockStream stream(bytes, c.limit);
        zelxml::Document loaded;
        // Without an earlier document the null root below would prove nothing about the failed
        // load.
        ASSERT_TRUE(loaded.create("Previous"));
        EXPECT_FALSE(loaded.loadFromStream(stream, 0));
        EXPECT_EQ(root(loaded), nullptr);
    }
}

// Files on the test's drive C:, by Windows path; file types need the started library.
class DocumentFiles : public ZEL::GP::test::StartedLibrary {
protected:
    // The base class starts the library, so it has to run before the parse. A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override
    {
        StartedLibrary::SetUp();
        ASSERT_TRUE(document.parse(bytesOf(kProduct)));
    }

    // googletest builds a new fixture object for each test, so changes to this document don't
    // carry over.
    zelxml::Document document;
};

TEST_F(DocumentFiles, SaveAndLoadByWindowsPath)
{
    const std::string path = "C:\\ProgramData\\Velmora\\product.xml";
    EXPECT_FALSE(zelxml::saveToFile(document, filePath(path))); // the folder does not exist
    // Putting a neighbouring file there creates the folder, so the same save that just failed can
    // now succeed.
    zel::test::putFile("C:\\ProgramData\\Velmora\\other.txt", "");
    ASSERT_TRUE(zelxml::saveToFile(document, filePath(path)));

    // Plain XML, no header in front.
    const std::string saved = zel::test::readFile(hostOf(path));
    std::vector<std::uint8_t> xml;
    ASSERT_TRUE(zelxml::serialize(document, xml));
    EXPECT_EQ(saved, std::string(xml.begin(), xml.end()));

    zelxml::Document loaded;
    ASSERT_TRUE(zelxml::loadFromFile(loaded, filePath(path)));
    ASSERT_NE(root(loaded), nullptr);
    zelxml::ElementCursor cursor(root(loaded));
    EXPECT_TRUE(cursor.findChild("Product"));
}

// Covers a path with no file, a file of length 0 and a path that names a folder; each must return
// false and leave no document.
TEST_F(DocumentFiles, LoadFailuresLeaveNoDocument)
{
    zel::test::putFile("C:\\data\\empty.xml", "");
    for (const char* path : {"C:\\data\\missing.xml", "C:\\data\\empty.xml", "C:\\data\\"}) {
        SCOPED_TRACE(path);
        zelxml::Document loaded;
        ASSERT_TRUE(loaded.create("Previous"));
        EXPECT_FALSE(zelxml::loadFromFile(loaded, filePath(path)));
        EXPECT_EQ(root(loaded), nullptr);
    }
}

TEST_F(DocumentFiles, ItemsInsideAContainerFile)
{
    zel::test::ContainerSpec spec;
    // The sample is followed directly by a second item, so a load that read too far would take in
    // its bytes as well.
    spec.sections.push_back({{{"product.xml", 1, 0, kProduct}, {"after.bin", 2, 0, "<trailing/>"}}});
    const std::string container = zel::test::buildContainer(spec);
    zel::test::putFile("C:\\lib\\Lib.ctr", container);

    // Only the item's own bytes are parsed: the item behind it would make the XML malformed.
    zelxml::Document loaded;
    // The part before '<' names the container file, the part after it the item inside.
    ASSERT_TRUE(zelxml::loadFromFile(loaded, filePath("C:\\lib\\Lib.ctr<product.xml")));
    ASSERT_NE(root(loaded), nullptr);
    zelxml::ElementCursor cursor(root(loaded));
    ASSERT_TRUE(cursor.findChild("Product"));
    EXPECT_EQ(zelxml::attributeCopy(cursor.anchor(), "name"), "Grüße");
    EXPECT_FALSE(zelxml::loadFromFile(loaded, filePath("C:\\lib\\Lib.ctr<missing.xml")));

    // Saving into an item is refused and leaves the container as it was.
    EXPECT_FALSE(zelxml::saveToFile(document, filePath("C:\\lib\\Lib.ctr<product.xml")));
    // Comparing inside EXPECT_TRUE keeps a failure from printing the container's binary content.
    EXPECT_TRUE(zel::test::readFile(hostOf("C:\\lib\\Lib.ctr")) == container);
}

TEST(XmlLayer, SecondStartIsAFailedCheck)
{
    // Counts on the layer being started already, so this call is the second start. EXPECT_EXIT
    // runs it in a child process and matches the text against the error output.
    EXPECT_EXIT(zelxml::initialize(0x2000000, 0xF0002), ::testing::ExitedWithCode(1), "Error src/init_xml:39");
}

TEST(XmlLayer, WrongVersionsAreFailedChecks)
{
    // The first row changes the interface version, the second the low part of the library version
    // and the third its high part. Each has its own number in the report, so a row can't pass
    // because of another row's check.
    const std::tuple<std::uint32_t, std::uint32_t, const char*> cases[] = {
        {0x2030000, 0xF0002, "Error src/init_xml:97"},
        {0x2000000, 0xF0003, "Error src/init_xml:100"},
        {0x2000000, 0x1F0002, "Error src/init_xml:103"},
    };
    // The layer is stopped first in the child process, because otherwise the check for a second
    // start would fire before the versions are compared. The parent process keeps its started
    // layer.
    for (const auto& [interfaceVersion, libraryVersion, report] : cases) {
        EXPECT_EXIT(
            {
                zelxml::terminate();
                zelxml::initialize(interfaceVersion, libraryVersion);
            },
            ::testing::ExitedWithCode(1), report);
    }
}

} // namespace
