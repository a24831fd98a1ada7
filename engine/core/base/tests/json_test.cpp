/*
 * Tests the JSON reader, the object tree it builds and the writer, mostly by parsing a text and
 * comparing what the writer prints. The reader takes a dialect: it is looser than standard JSON
 * about commas and numbers, but stricter about escapes and empty containers. A parse gives two
 * answers, success and a root pointer that the caller owns, and a scalar document succeeds without
 * a root. The file tests run on a started library, the others work in memory.
 */
#include "engine/JSON.h"

#include <support/StartedLibrary.h>
#include <support/StoragePaths.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

using namespace ZEL::PX3;
using JSON::Array;
using JSON::Object;
using JSON::ObjectBase;

namespace {

// The parse result with its root owned for the test.
struct Parsed {
    bool ok = false;
    std::unique_ptr<ObjectBase> root;
};

Parsed parse(const std::string& text)
{
    // The root starts as null because the parser releases whatever tree it is handed. The raw
    // pointer that comes back is owned by the caller, so it goes straight into the unique_ptr.
    ObjectBase* root = nullptr;
    Parsed parsed;
    parsed.ok = JSON::parseText(root, text);
    parsed.root.reset(root);
    return parsed;
}

Object& asObject(const Parsed& parsed)
{
    // The cast gives null for an array root as well as for a missing root, so both end in the
    // exception and fail the test.
    auto* object = dynamic_cast<Object*>(parsed.root.get());
    if (object == nullptr)
        throw std::runtime_error("root is no object");
    return *object;
}

std::string written(const ObjectBase& root)
{
    std::string text;
    // This check does not stop the test, so after a refused write the comparison runs on an empty
    // text.
    EXPECT_TRUE(JSON::writeText(root, text));
    return text;
}

} // namespace

// Commas between items may be left out, a number may start with a plus or lack digits on one side
// of the point, and infinity has several spellings. Members keep the order of the document rather
// than being sorted. Raw tabs and UTF-8 bytes inside texts pass through unchanged.
TEST(JsonParse, AcceptsTheDialect)
{
    // Each document parses, and prints back (in the writer's compact form) as shown.
    const std::pair<const char*, const char*> cases[] = {
        {"{}", "{}"},
        {"[]", "[]"},
        {"[1 2 3]", "[1,2,3]"},
        {"[1,2 3]", "[1,2,3]"},
        {"{\"a\":1 \"b\":2}", "{\"a\":1,\"b\":2}"},
        {"[1e3, -0.5, .5, 5., +2]", "[1000,-0.5,0.5,5,2]"},
        {"[inf, -Infinity, INF]", "[inf,-inf,inf]"},
        {"[true,false,null]", "[true,false,null]"},
        {" \t\r\n{\"x\" : [ 1 ] }\r\r\n\n ", "{\"x\":[1]}"},
        {"{\"z\":1,\"a\":2,\"m\":3}", "{\"z\":1,\"a\":2,\"m\":3}"},
        {"[\"a\\\"b\", \"\\\\\"]", "[\"a\\\"b\",\"\\\\\"]"},
        {"[\"tab\there\", \"\xC3\xA9\xE2\x82\xAC\"]", "[\"tab\there\",\"\xC3\xA9\xE2\x82\xAC\"]"},
        {"[[],{},[[]]]", "[[],{},[[]]]"},
    };
    for (const auto& [text, printed] : cases) {
        const Parsed parsed = parse(text);
        ASSERT_TRUE(parsed.ok) << text;
        // Must stop here on a null root, as the next line dereferences it.
        ASSERT_TRUE(parsed.root) << text;
        EXPECT_EQ(written(*parsed.root), printed) << text;
    }
}

// Some of these are valid in standard JSON: a blank inside empty brackets, and the escapes for a
// line break, a slash or a code point. The dialect's accepted escapes are the quote and the
// backslash. Trailing or doubled commas, capitalized literals, a byte order mark and anything
// after the root value are refused too.
TEST(JsonParse, RefusesMalformedInputAndKeepsNothing)
{
    const std::string deep(10000, '[');
    const char* const cases[] = {
        "",
        " ",
        "{ }",
        "[ ]",
        "[1,]",
        "[,1]",
        "[1,,2]",
        "[1",
        "{\"a\":1",
        "{\"a\" 1}",
        "{a:1}",
        "\"unterminated",
        "[\"a\\nb\"]",
        "[\"a\\u0041\"]",
        "[\"a\\/\"]",
        "[\"line\nbreak\"]",
        "[\"cr\rx\"]",
        "{}x",
        "{} {}",
        "[1] 2",
        "True",
        "NULL",
        "[nul]",
        "\xEF\xBB\xBF{}",
        "[1]\x80",
        "\x80",
        "{\"a\":}",
        "{\"a\":1,}",
        "[\"a\" \"b\",]",
    };
    for (const char* text : cases) {
        const Parsed parsed = parse(text);
        EXPECT_FALSE(parsed.ok) << '"' << text << '"';
        // Holds also for input that goes wrong late, such as "[1] 2", where a complete array was
        // read before the error.
        EXPECT_EQ(parsed.root, nullptr) << '"' << text << '"';
    }
    // The second text is balanced and well formed, so its depth alone can be the reason for the
    // refusal. The bound keeps hostile nesting from using up the stack.
    for (const std::string& text : {deep, deep + std::string(10000, ']')}) {
        const Parsed parsed = parse(text);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.root, nullptr);
    }
}

TEST(JsonParse, NestingUpToTheBound)
{
    // Taken from the parser's own constant, so the test follows when the bound changes: exactly
    // that many levels pass, one more fails.
    const int depth = JSON::maxDepth;
    EXPECT_TRUE(parse(std::string(depth, '[') + std::string(depth, ']')).ok);
    EXPECT_FALSE(parse(std::string(depth + 1, '[') + std::string(depth + 1, ']')).ok);
}

// Callers have to test the root as well as the result, since success does not promise a tree.
TEST(JsonParse, ScalarDocumentLeavesTheRootEmpty)
{
    for (const char* text : {"42", "\"text\"", "true", "null", " nan "}) {
        const Parsed parsed = parse(text);
        EXPECT_TRUE(parsed.ok) << text;
        EXPECT_EQ(parsed.root, nullptr) << text;
    }
}

TEST(JsonParse, BuildsTheTreeWithParentsNamesAndOrder)
{
    const Parsed parsed = parse("{\"a\":{\"b\":1},\"c\":[1,{\"d\":null}]}");
    ASSERT_TRUE(parsed.ok);
    const Object& root = asObject(parsed);
    // Lists the direct members only; "b" and "d" belong to the nested containers.
    EXPECT_EQ(root.memberOrder(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(root.parent, nullptr);
    EXPECT_EQ(root.name, "");

    std::shared_ptr<Object> a;
    ASSERT_TRUE(root.getObject("a", a));
    EXPECT_EQ(a->name, "a");
    // The parent is a plain pointer back to the containing node, so it is valid only as long as
    // that node lives.
    EXPECT_EQ(a->parent, &root);
    double b = 0;
    EXPECT_TRUE(a->getNumber("b", b));
    EXPECT_EQ(b, 1);

    std::shared_ptr<Array> c;
    ASSERT_TRUE(root.getArray("c", c));
    EXPECT_EQ(c->name, "c");
    EXPECT_EQ(c->parent, &root);
    ASSERT_EQ(c->size(), 2u);
    std::shared_ptr<Object> inner;
    ASSERT_TRUE(c->getObject(1, inner));
    // An object inside an array has the array as its parent, not the root object.
    EXPECT_EQ(inner->parent, c.get());
    // A member holding null is present: find returns a value of the null kind, whereas a missing
    // name gives a null pointer.
    ASSERT_NE(inner->find("d"), nullptr);
    EXPECT_EQ(JSON::kindOf(*inner->find("d")), JSON::NullKind);
}

TEST(JsonParse, ValuesAndLookUpsByKind)
{
    const Parsed parsed = parse("{\"s\":\"a\\\"b\",\"n\":nan,\"t\":true,\"a\":1,\"a\":2,\"o\":{},\"l\":[]}");
    ASSERT_TRUE(parsed.ok);
    const Object& root = asObject(parsed);

    // The marker text shows that a failed look-up, for a wrong kind or a missing name, leaves the
    // output variable alone.
    std::string text = "unchanged";
    EXPECT_TRUE(root.getString("s", text));
    EXPECT_EQ(text, "a\"b");
    text = "unchanged";
    EXPECT_FALSE(root.getString("n", text));
    EXPECT_FALSE(root.getString("missing", text));
    EXPECT_EQ(text, "unchanged");

    double number = 0;
    EXPECT_TRUE(root.getNumber("n", number));
    // NaN compares unequal even to itself, so EXPECT_EQ cannot be used.
    EXPECT_TRUE(std::isnan(number));
    bool flag = false;
    EXPECT_TRUE(root.getBool("t", flag));
    EXPECT_TRUE(flag);
    // Kinds are not converted: the number 1 does not read as true.
    EXPECT_FALSE(root.getBool("a", flag));

    // a repeated name is listed twice; the first value stays
    EXPECT_EQ(std::count(root.memberOrder().begin(), root.memberOrder().end(), "a"), 2);
    EXPECT_TRUE(root.getNumber("a", number));
    EXPECT_EQ(number, 1);

    std::shared_ptr<Array> array;
    std::shared_ptr<Object> object;
    // An empty object and an empty array stay different kinds, although neither has content to
    // tell them apart.
    EXPECT_FALSE(root.getArray("o", array));
    EXPECT_FALSE(root.getObject("l", object));
    EXPECT_TRUE(root.getArray("l", array));
    EXPECT_TRUE(root.getObject("o", object));
    EXPECT_TRUE(root.hasMember("s"));
    EXPECT_FALSE(root.hasMember("S"));
}

TEST(JsonObject, AddKeepsOrderSharesContainersAndKeepsTheFirstValue)
{
    Object root;
    root.addString("c", "x");
    root.addNumber("a", 1);
    root.addBool("b", true);
    // The order list gets a second "a" but the stored value stays 1. The writer walks the list and
    // looks each name up, so it prints "a":1 twice.
    root.addNumber("a", 2);
    auto list = std::make_shared<Array>();
    root.addValue("list", list);
    list->append(JSON::Value(3.0)); // a change after adding shows in the member
    auto child = std::make_shared<Object>(&root);
    child->addString("k", "v");
    root.add("child", child);

    EXPECT_EQ(written(root), "{\"c\":\"x\",\"a\":1,\"b\":true,\"a\":1,\"list\":[3],\"child\":{\"k\":\"v\"}}");
    // Clearing empties the order list together with the values, otherwise names would still be
    // printed.
    root.clear();
    EXPECT_EQ(written(root), "{}");
}

// The reader refuses raw line breaks and knows no escape for them, so a text with one could not be
// read back. The writer therefore refuses it.
TEST(JsonWriter, RefusesLineBreaksInTexts)
{
    for (const char* bad : {"a\nb", "a\rb"}) {
        Object root;
        root.addString("ok", "fine");
        auto inner = std::make_shared<Object>(&root);
        inner->addString("bad", bad);
        root.add("inner", inner);
        std::string out = "kept";
        EXPECT_FALSE(JSON::writeText(root, out));
        // The output is untouched although "ok" comes before the bad text, so no half-written
        // document gets out.
        EXPECT_EQ(out, "kept");
        // Member names follow the same rule as values.
        Object named;
        named.addNumber(bad, 1);
        EXPECT_FALSE(JSON::writeText(named, out));
    }
}

TEST(JsonWriter, RoundTripsThroughTheReader)
{
    const std::string text =
        "{\"name\":\"q\\\"uote\\\\\",\"n\":[0,-1,1.5,1e+300,123456789012,nan],\"deep\":{\"x\":{\"y\":[[],[{}]]}},"
        "\"b\":false,\"z\":null}";
    const Parsed first = parse(text);
    ASSERT_TRUE(first.ok);
    const std::string printed = written(*first.root);
    const Parsed second = parse(printed);
    ASSERT_TRUE(second.ok);
    // Compares the second print with the first instead of comparing trees, as the NaN in the
    // document would never equal itself.
    EXPECT_EQ(written(*second.root), printed);
}

// A number reads as the double nearest to its text, as the C library reads it, so that the writer's
// shortest text of a double reads back as that double.
TEST(JsonParse, NumbersReadAsTheNearestDouble)
{
    // The list goes to the edges of the double range: the smallest subnormal, the smallest normal
    // and the largest finite value. 9007199254740993 is 2^53 + 1, which no double can hold; it
    // lies halfway between two and rounds to the even one, 9007199254740992. Leading zeros are
    // accepted as well.
    for (const char* text : {"3.0377777777e+53", "0303777777770000000000000000000000007391179090013599970",
             "0.1", "2.2250738585072014e-308", "4.9e-324", "1.7976931348623157e+308",
             "9007199254740993", "123456789.123456789", "-7.6e-5", "+2.5", "1e23", "8.41e21"}) {
        const Parsed parsed = parse(std::string("[") + text + "]");
        ASSERT_TRUE(parsed.ok) << text;
        double number = 0;
        ASSERT_TRUE(dynamic_cast<Array&>(*parsed.root).getNumber(0, number)) << text;
        // Exact equality is meant here; a result one step off the nearest double is an error.
        EXPECT_EQ(number, std::strtod(text, nullptr)) << text;

        const Parsed again = parse(written(*parsed.root));
        double reread = 0;
        ASSERT_TRUE(again.ok && dynamic_cast<Array&>(*again.root).getNumber(0, reread)) << text;
        EXPECT_EQ(reread, number) << text;
    }
}

// The cases take one, two, three and four bytes. For example 0xE9 splits into the bits 00011 and
// 101001, which give C3 and A9.
TEST(JsonUtf8, AppendsOneToFourBytesAndRefusesBeyondUnicode)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x41, "A"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [codePoint, bytes] : cases) {
        // The leading "x" shows that the bytes are appended and do not replace the text.
        std::string out = "x";
        JSON::appendUtf8(out, codePoint);
        EXPECT_EQ(out, std::string("x") + bytes);
    }
    std::string out;
    try {
        // One past 0x10FFFF, the last Unicode code point. The message is compared too, hence the
        // try block in place of EXPECT_THROW.
        JSON::appendUtf8(out, 0x110000);
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Invalid UTF-32 code point U+110000");
    }
}

class JsonFiles : public ZEL::GP::test::StartedLibrary {};

TEST_F(JsonFiles, ReadsFilesAndRefusesEmptyOrMissingOnes)
{
    const std::string full = "C:\\data\\doc.json";
    const std::string empty = "C:\\data\\empty.json";
    const std::string truncated = "C:\\data\\cut.json";
    zel::test::putFile(full, "{\"a\":[1,2]}");
    zel::test::putFile(empty, "");
    zel::test::putFile(truncated, "{\"a\":[1,");

    ObjectBase* root = new Object(); // a previous tree is released first
    EXPECT_TRUE(JSON::parseFile(root, ZEL::GP::Path(full)));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(written(*root), "{\"a\":[1,2]}");
    // The first of these failures also has to drop the tree from the good read. A failed read
    // leaves null, so the closing delete does nothing.
    for (const std::string& path : {empty, truncated, std::string("C:\\data\\missing.json")}) {
        EXPECT_FALSE(JSON::parseFile(root, ZEL::GP::Path(path))) << path;
        EXPECT_EQ(root, nullptr);
    }
    delete root;
}

TEST_F(JsonFiles, WrittenFileReadsBack)
{
    Object tree;
    tree.addString("name", "a \"quoted\" \\ text");
    auto list = std::make_shared<Array>(&tree);
    list->append(JSON::Value(1.5));
    list->append(JSON::Value(JSON::Null()));
    tree.addValue("list", list);
    // The test does not create this folder, so the write has to make it.
    const ZEL::GP::Path path("C:\\new\\folder\\tree.json");
    ASSERT_TRUE(JSON::writeFile(tree, path));
    ObjectBase* root = nullptr;
    ASSERT_TRUE(JSON::parseFile(root, path));
    std::unique_ptr<ObjectBase> owned(root);
    EXPECT_EQ(written(*root), written(tree));

    Object bad;
    bad.addString("text", "two\nlines");
    const ZEL::GP::Path refused("C:\\new\\bad.json");
    EXPECT_FALSE(JSON::writeFile(bad, refused));
    // A refused tree must not leave an empty or partial file behind.
    EXPECT_FALSE(refused.exists());
}

TEST(JsonParse, RandomMutationsNeverCrash)
{
    const std::string seeds[] = {
        "{\"response_body\":{\"artifacts\":[{\"id\":\"x\",\"size\":12,\"files\":[\"a\",\"b\"],\"ok\":true}]}}",
        "[1 2 {\"a\":[null,false,\"\\\\\\\"\"]} -3.5e2]",
    };
    // The fixed seed gives the same sequence on every run, so a crash can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 4000; ++round) {
        std::string text = seeds[round % 2];
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // Needs a text that is not empty, as a remainder by zero is undefined; the refill at
            // the end of the loop ensures it for the next edit.
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = char(random() % 256); break;
            // erase stops at the end of the string, so a count reaching past it is fine.
            case 1: text.erase(at, 1 + random() % 3); break;
            // The literal has exactly ten characters, so the index never reaches its terminating
            // zero.
            default: text.insert(at, 1, "[]{}\",:\\ \n"[random() % 10]); break;
            }
            if (text.empty())
                text = "[";
        }
        ObjectBase* root = nullptr;
        JSON::parseText(root, text);
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        // Gets the root left by parseText, so releasing a previous tree is tried along with the
        // parsing. The results do not matter here, only that both calls return.
        JSON::parseBuffer(root, bytes);
        delete root;
    }
}
