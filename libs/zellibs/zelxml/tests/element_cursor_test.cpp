/*
 * Pins down how an ElementCursor walks an XML tree and how the free node helpers beside it behave,
 * largely on failing lookups. A test parses a short literal through the fixture, puts a cursor on
 * the root element, moves its anchor by child, parent and sibling steps, and compares names, text
 * and recorded misses. The nodes belong to the fixture's document, so pointers and cursors are
 * used only while it lives. Order matters inside a test, because a lookup starts where the last
 * successful move left the anchor.
 */
#include "zelxml/Document.h"
#include "zelxml/ElementCursor.h"
#include "zelxml/Nodes.h"

#include <gtest/gtest.h>

using xercesc::DOMElement;
using xercesc::DOMNode;
using zelxml::ElementCursor;

namespace {

// GoogleTest builds a new fixture object for every test, so no tree carries over from one test to
// the next.
class Cursor : public ::testing::Test {
protected:
    DOMElement* load(const std::string& text)
    {
        document.parse(text.data(), text.size());
        DOMElement* root = nullptr;
        // A non-fatal check is needed here, since the ASSERT macros cannot be used in a function
        // that returns a value; the parsed text goes into the message.
        EXPECT_TRUE(document.element(root, -1)) << text;
        return root;
    }

    zelxml::Document document;
};

TEST_F(Cursor, DescendsByNameAndRecordsWhatIsMissing)
{
    DOMElement* a = load("<A><X/><!-- note --><B/></A>");
    ElementCursor cursor(a);
    EXPECT_TRUE(cursor.toFirstChild("B"));
    EXPECT_EQ(zelxml::nodeName(cursor.anchor()), "B");
    // B has no children, so the lookup fails and the anchor stays on B; the miss is recorded as
    // the anchor's path plus the sought name.
    EXPECT_FALSE(cursor.toFirstChild("C"));
    EXPECT_EQ(zelxml::nodeName(cursor.anchor()), "B");
    EXPECT_EQ(cursor.current(), cursor.anchor());
    ASSERT_EQ(cursor.missing().size(), 1u);
    EXPECT_EQ(cursor.missing()[0], "#document:A:B:C");

    cursor.toParent();
    EXPECT_EQ(cursor.anchor(), a);
    EXPECT_FALSE(cursor.findChild("b")); // names compare case-sensitively
    EXPECT_EQ(cursor.missing().back(), "#document:A:b");

    // With collecting off a failed lookup still returns false but adds no entry, so the count
    // stays at the two misses for C and b.
    cursor.setCollect(false);
    EXPECT_FALSE(cursor.findChild("Y"));
    EXPECT_EQ(cursor.missing().size(), 2u);
}

TEST_F(Cursor, ChildLookupNeverTakesTheAnchorOrItsSiblings)
{
    DOMElement* root = load("<R><B/><C/></R>");
    ElementCursor cursor(root);
    ASSERT_TRUE(cursor.findChild("B"));
    // The anchor is now B, so C is its sibling and B is the anchor itself; neither counts as a
    // child.
    EXPECT_FALSE(cursor.findChild("C"));
    EXPECT_FALSE(cursor.findChild("B"));
    EXPECT_EQ(zelxml::nodeName(cursor.anchor()), "B");
}

TEST_F(Cursor, NextSiblingByName)
{
    DOMElement* root = load("<List><Item n='1'/><Other/><Item n='2'/></List>");
    ElementCursor cursor(root);
    ASSERT_TRUE(cursor.findChild("Item"));
    DOMNode* item = cursor.anchor();
    // The node argument is both start and result: it moves from item 1 past Other to item 2, and
    // the anchor follows it.
    ASSERT_TRUE(cursor.toNextSiblingNamed("Item", item));
    EXPECT_EQ(zelxml::attributeCopy(item, "n"), "2");
    EXPECT_EQ(cursor.anchor(), item);
    // A failed sibling search leaves the node on item 2, and its miss is written like a child's,
    // below the anchor's path.
    EXPECT_FALSE(cursor.toNextSibling("Item", item));
    EXPECT_EQ(zelxml::attributeCopy(item, "n"), "2");
    EXPECT_EQ(cursor.missing().back(), "#document:List:Item:Item");
}

TEST_F(Cursor, TextIsTheLastTextChild)
{
    // The comment splits the content of Two into two text nodes, "first" and "second", so reading
    // and writing can be told apart.
    DOMElement* root = load("<R><Two>first<!-- c -->second</Two><Empty/><Comment><!-- c --></Comment></R>");
    ElementCursor cursor(root);
    ASSERT_TRUE(cursor.findChild("Two"));
    std::string text;
    EXPECT_TRUE(cursor.textInto(text));
    EXPECT_EQ(text, "second");
    cursor.setTextString("replaced");
    EXPECT_EQ(cursor.textOrEmpty(), "second"); // the first text child took it
    DOMNode* two = cursor.anchor();
    EXPECT_EQ(zelxml::nodeName(two->getFirstChild()), "#text");
    EXPECT_EQ(ElementCursor::nameIs(two, "Two"), true);

    cursor.toParent();
    ASSERT_TRUE(cursor.findChild("Empty"));
    text = "unchanged";
    // With no child nodes there is nothing to read, and the output string keeps its old value.
    EXPECT_FALSE(cursor.textInto(text));
    EXPECT_EQ(text, "unchanged");
    // The number lies above the signed 32-bit maximum of 2147483647, so it shows that the value is
    // written as unsigned.
    cursor.setTextNumber(4000000000u);
    EXPECT_EQ(cursor.textOrEmpty(), "4000000000");

    cursor.toParent();
    ASSERT_TRUE(cursor.findChild("Comment"));
    // An element holding only a comment reports success with an empty string, unlike the childless
    // element above.
    EXPECT_TRUE(cursor.textInto(text));
    EXPECT_EQ(text, "");
}

TEST_F(Cursor, NumbersAtTheFrontOfTheText)
{
    struct Case {
        const char* text;
        std::int32_t signedValue;
        std::uint32_t unsignedValue;
    };
    // Leading blanks are skipped and trailing ASCII letters end the number, but a non-ASCII
    // character after the digit gives 0. Out-of-range values give 0 too, so 4294967295 fits only
    // the unsigned read, while -5 wraps there to 4294967296 - 5 = 4294967291.
    const Case cases[] = {
        {" 42ab", 42, 42},
        {"", 0, 0},
        {"4\xC3\xA9", 0, 0},
        {"-5", -5, 4294967291u},
        {"abc", 0, 0},
        {"\t 7", 7, 7},
        {"99999999999", 0, 0},
        {"4294967295", 0, 4294967295u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zelxml::toInt(c.text), c.signedValue);
        DOMElement* root = load("<N/>");
        ElementCursor cursor(root);
        cursor.setTextString(c.text);
        // Both start at 1, so an expected 0 proves that the call stored it.
        std::int32_t s = 1;
        std::uint32_t u = 1;
        cursor.textAsInt32(s);
        cursor.textAsUInt32(u);
        EXPECT_EQ(s, c.signedValue);
        EXPECT_EQ(u, c.unsignedValue);
    }
}

TEST_F(Cursor, NodeMoves)
{
    DOMElement* root = load("<R>text<A/>more<B/></R>");
    DOMNode* node = root;
    // Element moves step over text nodes: from R past "text" to A, then past "more" to B.
    ASSERT_TRUE(zelxml::toFirstChildElement(node));
    EXPECT_EQ(zelxml::nodeName(node), "A");
    ASSERT_TRUE(zelxml::toNextSiblingElement(node));
    EXPECT_EQ(zelxml::nodeName(node), "B");
    EXPECT_FALSE(zelxml::toNextSiblingElement(node));
    EXPECT_FALSE(zelxml::toFirstChildElement(node));
    EXPECT_EQ(zelxml::nodeName(node), "B");
    ASSERT_TRUE(zelxml::toParentNode(node));
    EXPECT_EQ(node, root);
    ASSERT_TRUE(zelxml::toParentNode(node));
    EXPECT_EQ(zelxml::nodeName(node), "#document");
    // The document node has no parent, so the move fails; the cursor's own version below likewise
    // leaves the node in place.
    EXPECT_FALSE(zelxml::toParentNode(node));
    ElementCursor cursor(root);
    cursor.toParentNode(node);
    EXPECT_EQ(zelxml::nodeName(node), "#document");
    DOMNode* none = nullptr;
    EXPECT_FALSE(zelxml::toNextSiblingElement(none));
}

TEST_F(Cursor, AttributesOnlyOnElementsAndInvalidNamesAreRefused)
{
    DOMElement* root = load("<R a='1'>x</R>");
    std::string value = "unchanged";
    // The first child of R is a text node, which carries no attributes; the output stays
    // untouched, as it does for the wrongly cased name.
    EXPECT_FALSE(zelxml::attributeString(root->getFirstChild(), "a", value));
    EXPECT_FALSE(zelxml::attributeString(root, "A", value));
    EXPECT_EQ(value, "unchanged");
    zelxml::setAttribute(root, "1 bad", "v");
    EXPECT_EQ(root->getAttributes()->getLength(), 1u);
    // Starts as a non-null pointer, so the null afterwards shows that a refused name clears the
    // output.
    DOMElement* child = root;
    zelxml::createChildElement(root, "<bad>", nullptr, child);
    EXPECT_EQ(child, nullptr);
}

TEST_F(Cursor, AttributeAndElementNamesCompareExactlyAsUtf8)
{
    // Prefixes, longer names and embedded NULs must all miss: "ab" beside "a" catches a comparison
    // that stops early, and the multi-byte letters catch one that confuses bytes with characters.
    DOMElement* root = load("<Größe a='1' ab='2' größe='3' é='4' bé='5'/>");
    const struct {
        std::string name;
        const char* value; // none: no such attribute
    } cases[] = {
        {"a", "1"},
        {"ab", "2"},
        {"abc", nullptr},
        {"", nullptr},
        {"A", nullptr},
        {"größe", "3"},
        {"grö", nullptr},
        {"größer", nullptr},
        {"gr", nullptr},
        {"é", "4"},
        {"e", nullptr},
        {std::string("a\0", 2), nullptr},
        {std::string("ab\0", 3), nullptr},
    };
    for (const auto& c : cases) {
        std::string value = "unchanged";
        EXPECT_EQ(zelxml::attributeString(root, c.name, value), c.value != nullptr) << c.name;
        EXPECT_EQ(value, c.value ? c.value : "unchanged") << c.name;
    }
    // The last name is 8 bytes, the 7 UTF-8 bytes of the element's name plus a NUL, so the length
    // has to count in the comparison.
    const std::pair<std::string, bool> elementNames[] = {
        {"Größe", true}, {"größe", false}, {"Grö", false}, {"G", false}, {"", false}, {std::string("Größe\0", 8), false}};
    for (const auto& [name, equal] : elementNames)
        EXPECT_EQ(zelxml::nameEquals(root, name), equal) << name;
}

} // namespace
