/*
 * Checks the XML layer mostly by round trips: a document is parsed or created, edited through the
 * cursor and the node functions, saved to bytes, a stream or a file, and read back. Other cases
 * feed malformed text, patched stream headers and a missing file, and expect that no root element
 * remains. The tests don't start the layer themselves but count on it running already. The last
 * two check that a wrong start ends the process with a report.
 */
#include "zelxml/Document.h"
#include "zelxml/ElementCursor.h"
#include "zelxml/Init.h"
#include "zelxml/Nodes.h"

#include "support/ByteStream.h"

#include <oslayer/HostPath.h>
#include <oslayer/SystemRoot.h>

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using xercesc::DOMElement;
using xercesc::DOMNode;

namespace {

// The non-ASCII name attribute makes the round trips cover the conversion between UTF-8 and UTF-16
// in both directions.
const std::string kProduct = R"(<?xml version="1.0" encoding="UTF-8"?>
<Data><Product id="P-1" name="Grüße"><Name>Orvane</Name><Version>2</Version></Product></Data>)";

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Gives null when the document has no root element, which is how the tests detect a failed parse
// or load.
DOMElement* root(const zelxml::Document& document)
{
    DOMElement* element = nullptr;
    return document.element(element, -1) ? element : nullptr;
}

// parse returns true even for broken text, so its result alone doesn't prove that there is a
// document; the missing root and the refused serialize do.
TEST(Document, NotXmlOrMalformedLeavesNoRootElement)
{
    for (const std::string text : {"", "not xml at all", "<a><b></a>", "<a>", "<?xml version=\"1.0\"?>"}) {
        SCOPED_TRACE(text);
        zelxml::Document document;
        EXPECT_TRUE(document.parse(bytesOf(text)));
        EXPECT_EQ(root(document), nullptr);
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(zelxml::serialize(document, out));
    }
}

TEST(Document, EditSaveAndParseAgain)
{
    zelxml::Document document;
    ASSERT_TRUE(document.parse(bytesOf(kProduct)));
    DOMElement* data = root(document);
    ASSERT_NE(data, nullptr);

    zelxml::ElementCursor cursor(data);
    ASSERT_TRUE(cursor.findChild("Product"));
    // The cast holds because findChild stops on element nodes only.
    DOMElement* product = static_cast<DOMElement*>(cursor.anchor());
    EXPECT_EQ(zelxml::attributeCopy(product, "name"), "Grüße");
    zelxml::setAttribute(product, "id", "P-2");
    zelxml::setAttribute(product, "installed", "1");
    ASSERT_TRUE(cursor.toFirstChild("Version"));
    cursor.setTextInt(-17);
    // setTextInt worked on Version; this puts the cursor back on Product.
    cursor.toParent();
    DOMElement* path = nullptr;
    const std::string folder = "C:\\Program Files\\Velmora";
    // Uses the product pointer taken earlier, so the new element doesn't depend on where the
    // cursor stands.
    zelxml::createChildElement(product, "Path", &folder, path);
    ASSERT_NE(path, nullptr);

    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(zelxml::serialize(document, saved));
    const std::string text(saved.begin(), saved.end());
    // Pretty-printed: one element per line, children indented.
    EXPECT_NE(text.find("\n  <Product"), std::string::npos) << text;
    // Name sits two levels below the top, so it gets four spaces, two per level.
    EXPECT_NE(text.find("\n    <Name>Orvane</Name>"), std::string::npos) << text;

    // Reading the bytes into a second document proves that the edits reached the output and not
    // just the tree in memory.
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
    // Path is a sibling of Version, so the cursor has to climb to Product before it can find it.
    check.toParent();
    ASSERT_TRUE(check.findChild("Path"));
    EXPECT_EQ(check.textOrEmpty(), folder);
    // No search has missed up to here, so no path may be recorded.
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
    // addChild moves this variable, so after the two calls node is Min inside Os inside
    // Requirements.
    DOMNode* node = requirements;
    cursor.addChild(node, "Os");
    ASSERT_NE(node, requirements);
    cursor.addChildNamed(node, "Min");
    zelxml::ElementCursor::setText(node, "10");
    // The second call has to overwrite the text node of the first; adding another would save as
    // 1011.
    zelxml::ElementCursor::setText(node, "11");

    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(zelxml::serialize(document, saved));
    const std::string text(saved.begin(), saved.end());
    EXPECT_NE(text.find("<Requirements>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Min>11</Min>"), std::string::npos) << text;
    document.release();
    EXPECT_EQ(root(document), nullptr);
}

// Runs the headered form in both byte orders, then the plain form. A length of 0 makes
// loadFromStream take the length from the header, while plain XML needs its real size.
TEST(Document, StreamFormWithAndWithoutHeader)
{
    zelxml::Document document;
    ASSERT_TRUE(document.parse(bytesOf(kProduct)));
    for (const std::int32_t byteOrder : {1, 2}) {
        SCOPED_TRACE(byteOrder);
        xmltest::ByteStream stream;
        stream.byteOrder = byteOrder;
        ASSERT_TRUE(document.saveToStream(stream, true));
        ASSERT_GT(stream.bytes.size(), 12u);
        if (byteOrder == 1) {
            // In this byte order the magic is stored lowest byte first, so "XML " comes out
            // reversed.
            EXPECT_EQ(std::string(stream.bytes.begin(), stream.bytes.begin() + 4), " LMX");
        }
        std::vector<std::uint8_t> xml;
        zelxml::serialize(document, xml);
        // Skips the 12 header bytes; the rest must equal what serialize gives by itself.
        EXPECT_EQ(std::vector<std::uint8_t>(stream.bytes.begin() + 12, stream.bytes.end()), xml);

        zelxml::Document loaded;
        ASSERT_TRUE(loaded.loadFromStream(stream, 0));
        ASSERT_NE(root(loaded), nullptr);
        EXPECT_EQ(zelxml::nodeName(root(loaded)), "Data");
    }

    xmltest::ByteStream plain;
    ASSERT_TRUE(document.saveToStream(plain, false));
    zelxml::Document loaded;
    ASSERT_TRUE(loaded.loadFromStream(plain, std::uint32_t(plain.bytes.size())));
    EXPECT_NE(root(loaded), nullptr);
}

TEST(Document, StreamLoadRefusesBadHeadersAndShortData)
{
    zelxml::Document document;
    ASSERT_TRUE(document.parse(bytesOf(kProduct)));
    xmltest::ByteStream good;
    ASSERT_TRUE(document.saveToStream(good, true));

    // Each case overwrites one byte at patchAt in a good stream and sets limit on it; SIZE_MAX
    // leaves all bytes readable.
    struct Case {
        const char* what;
        std::size_t patchAt;
        std::uint8_t value;
        std::size_t limit;
    };
    // Bytes 0 to 3 hold the magic, 4 to 7 the format and 8 to 11 the length, lowest byte first.
    // Writing ' ' at 0 changes nothing, so that case tests the limit alone: 40 leaves 28 bytes
    // behind the header. 0x7F at 11 sets the highest length byte and announces about 2 GB.
    const Case cases[] = {
        {"wrong magic", 0, 'X', SIZE_MAX},
        {"format above 1", 4, 2, SIZE_MAX},
        {"fewer bytes than announced", 0, ' ', 40},
        {"length beyond the data", 11, 0x7F, SIZE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xmltest::ByteStream stream = good;
        stream.bytes[c.patchAt] = c.value;
        stream.limit = c.limit;
        zelxml::Document loaded;
        // Starts with a document in place, so the null root below shows that the failed load
        // removed it.
        ASSERT_TRUE(loaded.create("Previous"));
        EXPECT_FALSE(loaded.loadFromStream(stream, 0));
        EXPECT_EQ(root(loaded), nullptr);
    }
}

TEST(Document, FilesByWindowsPath)
{
    zelxml::Document document;
    ASSERT_TRUE(document.parse(bytesOf(kProduct)));
    const std::string path = "C:\\ProgramData\\Velmora\\product.xml";
    EXPECT_FALSE(zelxml::saveToFile(document, path)); // the folder does not exist
    ASSERT_TRUE(zel::os::makeHostFolders(*zel::os::toHostPath("C:\\ProgramData\\Velmora")));
    ASSERT_TRUE(zelxml::saveToFile(document, path));

    const std::string saved = zel::test::readFile(*zel::os::toHostPath(path));
    // The file must begin with the XML declaration, so no stream header was written.
    EXPECT_EQ(saved.compare(0, 5, "<?xml"), 0) << saved;

    zelxml::Document loaded;
    ASSERT_TRUE(zelxml::loadFromFile(loaded, path));
    ASSERT_NE(root(loaded), nullptr);
    zelxml::ElementCursor cursor(root(loaded));
    EXPECT_TRUE(cursor.findChild("Product"));
    // loaded still holds the product here; the failed load has to drop it.
    EXPECT_FALSE(zelxml::loadFromFile(loaded, "C:\\ProgramData\\Velmora\\missing.xml"));
    EXPECT_EQ(root(loaded), nullptr);
}

TEST(XmlLayer, SecondStartIsAFailedCheck)
{
    // The statement runs in a child process, so its exit doesn't end the test run.
    EXPECT_EXIT(zelxml::initialize(0x2000000, 0xF0002), ::testing::ExitedWithCode(1), "Error src/init_xml:39");
}

TEST(XmlLayer, WrongVersionsAreFailedChecks)
{
    // Each row changes one part of the version pair used in the test above, and the number in the
    // report tells which check stopped it.
    const std::tuple<std::uint32_t, std::uint32_t, const char*> cases[] = {
        {0x2030000, 0xF0002, "Error src/init_xml:97"},
        {0x2000000, 0xF0003, "Error src/init_xml:100"},
        {0x2000000, 0x1F0002, "Error src/init_xml:103"},
    };
    for (const auto& [interfaceVersion, libraryVersion, report] : cases) {
        // terminate has to come first, or initialize would stop at the check for a second start
        // and never compare the versions. It runs in the child process, so the layer stays started
        // for the other tests.
        EXPECT_EXIT(
            {
                zelxml::terminate();
                zelxml::initialize(interfaceVersion, libraryVersion);
            },
            ::testing::ExitedWithCode(1), report);
    }
}

} // namespace
