// Documents from install media and the service are outside input: what they declare must neither
// reach the file system nor blow up in memory, while ordinary internal entities keep working.
#include "zelxml/Document.h"
#include "zelxml/ElementCursor.h"
#include "zelxml/Nodes.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using xercesc::DOMElement;

namespace {

// Copies exactly the characters of the text, with no terminating NUL added.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Gives null when the document has no root element, which is how the tests below recognise refused
// input.
DOMElement* root(const zelxml::Document& document)
{
    DOMElement* element = nullptr;
    return document.element(element, -1) ? element : nullptr;
}

// Six levels of ten references each: a million copies of "lol" from about four hundred bytes.
std::string nestedEntities()
{
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE d [\n<!ENTITY e0 \"lol\">\n";
    // Each level refers ten times to the one before, so e1 stands for 10 copies, e2 for 100 and e6
    // for 1,000,000, or 3,000,000 characters once expanded.
    for (int level = 1; level <= 6; ++level) {
        text += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            text += "&e" + std::to_string(level - 1) + ";";
        text += "\">\n";
    }
    return text + "]>\n<d>&e6;</d>";
}

// Feeds in one expanding document and four that point at a real file through different kinds of
// declaration, and expects no tree, no output and no trace of the file's text.
TEST(HostileXml, RefusedLikeMalformedXmlWithoutReadingWhatTheyName)
{
    zel::test::TempDir dir;
    const std::string secret = "secret-text-of-the-named-file";
    // The file has to exist and be readable, otherwise the absence of its text in the results
    // would prove nothing.
    ASSERT_TRUE(zel::test::writeFile(dir.file("secret.txt"), secret));
    const std::string url = "file://" + dir.file("secret.txt");

    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"nested entity expansion", nestedEntities()},
        {"external general entity",
            "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e SYSTEM \"" + url + "\">]><d>&e;</d>"},
        {"external entity by relative name",
            "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e SYSTEM \"secret.txt\">]><d>&e;</d>"},
        {"external parameter entity",
            "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><d/>"},
        {"external entity in an attribute default",
            "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e SYSTEM \"" + url + "\"><!ATTLIST d a CDATA \"&e;\">]><d/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zelxml::Document document;
        // The return value is true even for refused input, so it does not tell whether a tree was
        // built; the root lookup does.
        EXPECT_TRUE(document.parse(bytesOf(c.text)));
        DOMElement* element = root(document);
        EXPECT_EQ(element, nullptr);
        // The check above is non-fatal, so if a root does turn up, its text and its defaulted
        // attribute are still searched for the file's content.
        if (element) {
            zelxml::ElementCursor cursor(element);
            EXPECT_EQ(cursor.textOrEmpty().find(secret), std::string::npos);
            EXPECT_EQ(zelxml::attributeCopy(element, "a").find(secret), std::string::npos);
        }
        std::vector<std::uint8_t> out;
        // Serializing fails without a root, and whatever bytes were left in the buffer are
        // searched as well.
        EXPECT_FALSE(zelxml::serialize(document, out));
        EXPECT_EQ(std::string(out.begin(), out.end()).find(secret), std::string::npos);
    }
}

// Guards the other side: declarations inside the document keep working. Product, Name and Vendor
// have no ELEMENT declaration, yet the document loads.
TEST(HostileXml, ProductFileWithAnInternalSubsetStillLoads)
{
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE Data [
  <!ELEMENT Data ANY>
  <!ATTLIST Product kind CDATA "instrument">
  <!ENTITY maker "Velmora">
]>
<Data><Product id="P-1"><Name>&maker; Strings</Name><Vendor>&maker;</Vendor></Product></Data>)";
    zelxml::Document document;
    ASSERT_TRUE(document.parse(bytesOf(text)));
    ASSERT_NE(root(document), nullptr);
    zelxml::ElementCursor cursor(root(document));
    ASSERT_TRUE(cursor.findChild("Product"));
    // The element does not write this attribute; its value comes from the ATTLIST default in the
    // internal subset.
    EXPECT_EQ(zelxml::attributeCopy(cursor.anchor(), "kind"), "instrument");
    ASSERT_TRUE(cursor.findChild("Name"));
    // The entity stays a reference node in the tree, with its replacement text below it.
    EXPECT_EQ(std::u16string(cursor.anchor()->getTextContent()), u"Velmora Strings");
}

} // namespace
