/*
 * Parses XML-RPC request bodies with XmlReader and compares the method name, the parameter values
 * and the error details with exact expectations. The string helpers nest: value wraps its text in
 * a param and then in a whole call, and parse runs the reader on a private buffer and copies the
 * outcome into a Parsed that outlives it. Many cases sit in tables whose loops print the failing
 * input. The in-situ and array growth tests drive the reader by hand, because they inspect the
 * buffer or the document while both still exist.
 */
#include "anyrpc/document.h"
#include "anyrpc/method.h"
#include "anyrpc/xmlreader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace anyrpc;

namespace {

// The outcome of one parse, independent of the buffer and reader that produced it. After a failure
// params keeps its default value, so tests of bad input look at code, message or offset instead.
struct Parsed {
    std::string name;
    Value params;
    int code = 0;
    std::string message;
    std::int64_t offset = 0;
};

Parsed parse(const std::string& body)
{
    // The in-situ stream needs writable memory, and the strings it yields point into it, so the
    // const body is copied into a buffer that lives until the end of this function.
    std::vector<char> buffer(body.begin(), body.end());
    buffer.push_back(0);
    // The length passed is that of the body alone; the zero appended above lies just past it.
    InSituStringStream stream(buffer.data(), body.size(), true, false);
    XmlReader reader(stream);
    Document document;
    Parsed parsed;
    parsed.name = reader.parseRequest(document);
    parsed.code = reader.getErrorCode();
    parsed.message = reader.getErrorMessage();
    parsed.offset = reader.getErrorOffset();
    if (!parsed.code)
        parsed.params = document.getValue(); // a copy: the document refers into the buffer
    return parsed;
}

// The params text is inserted as it stands, so a caller can pass broken markup and still have a
// well-formed call around it.
std::string call(const std::string& params) { return "<methodCall><methodName>m</methodName><params>" + params + "</params></methodCall>"; }

// The argument has to bring its own value tag, which lets a test put something else there, such as
// <foo/>.
std::string one(const std::string& value) { return call("<param>" + value + "</param>"); }

// On success the parsed value is params[0], the single element of the parameter array.
Parsed value(const std::string& text) { return parse(one(text)); }

} // namespace

TEST(XmlReader, RequestGrammar)
{
    // A call without a params element still yields an array, an empty one, so a method can ask for
    // its size without checking the type first. The XML declaration and the white space after it
    // are skipped.
    Parsed bare = parse("<?xml version=\"1.0\"?>\n  <methodCall><methodName>x</methodName></methodCall>");
    EXPECT_EQ(bare.code, 0) << bare.message;
    EXPECT_EQ(bare.name, "x");
    ASSERT_TRUE(bare.params.isArray());
    EXPECT_EQ(bare.params.size(), 0u);

    // The two children may come in either order, and spaces inside the method name are kept, not
    // trimmed.
    Parsed swapped = parse("<methodCall><params><param><value>1</value></param></params><methodName> a b </methodName></methodCall>");
    EXPECT_EQ(swapped.code, 0) << swapped.message;
    EXPECT_EQ(swapped.name, " a b ");
    EXPECT_EQ(swapped.params.size(), 1u);

    struct Failure {
        std::string body;
        int code;
        std::string message;
    };
    // Messages are compared in full, so rewording one in the reader breaks this table. Input that
    // ends too early gives -32718, while the grammar errors here give -32720. A repeated <params/>
    // and a repeated <params></params> pair are reported differently: the first as a redefined
    // tag, the second as -32409 with a value type message.
    const Failure failures[] = {
        {"abc<methodCall>", -32720, "Parse error with xml tag: expected < found a"},
        {"<methodCall><methodName>a</methodName><methodName>b</methodName></methodCall>", -32720,
            "Parse error with xml tag <methodName>: methodName redefined"},
        {"<methodCall><methodName></methodName></methodCall>", -32720,
            "Parse error with xml tag: method name must be defined"},
        {"<methodCall><params/></methodCall>", -32720, "Parse error with xml tag: methodName not defined"},
        {"<methodCall><methodName>a</methodName><params/><params/></methodCall>", -32720,
            "Parse error with xml tag <params/>: params tag redefined"},
        {"<methodCall><methodName>a</methodName><params></params><params></params></methodCall>", -32409,
            "Not invalid, type=5"},
        {"<methodCall><methodName>a</methodName><foo></methodCall>", -32720, "Parse error with xml tag <>"},
        {"<methodCall><methodName>a</methodName>", -32718, "Parsing was terminated: expected < found EOF"},
        {"<methodCall><methodName>a</methodName><params", -32718, "Parsing was terminated: expected > found EOF"},
        {"<methodCall>< methodName>", -32720, "Parse error with xml tag: white space before tag name"},
        {"<methodCall></methodName/>", -32720, "Parse error with xml tag: missing >"},
        {"<" + std::string(100, 'n') + ">", -32720, "Parse error with xml tag: tag name too long"},
        {one("<value>x<i4>1</i4></value>"), -32720, "Parse error: found <i4> expected </value>"},
        {one("<value><nil></nil></value>"), -32720, "Parse error with xml tag <nil>"},
        {one("<foo/>"), -32720, "Parse error: found <> expected <value>"},
    };
    for (const Failure& f : failures) {
        Parsed p = parse(f.body);
        EXPECT_EQ(p.code, f.code) << f.body;
        EXPECT_EQ(p.message, f.message) << f.body;
    }
    // The offset counts the character that was read and rejected: "abc" fails on its first
    // character, and the result is 1, not 0.
    EXPECT_EQ(parse("abc").offset, 1);
}

TEST(XmlReader, StringsAndReferences)
{
    struct Case {
        const char* value;
        std::string text; // expected
        // Null means the parse must succeed and give text; otherwise text is ignored and the
        // message is compared.
        const char* error = nullptr;
    };
    // White space around bare text belongs to the string, but around a typed child it is dropped:
    // "  hello " stays whole, while a <string> between two spaces gives just "a". Numeric
    // references become UTF-8, so &#xE4; gives the two bytes C3 A4. The highest code point
    // accepted is 10FFFF; both 110000 in hex and 1114112, the same number in decimal, are one too
    // many. A reference without digits, &#;, gives a single zero byte.
    const Case cases[] = {
        {"<value>  hello </value>", "  hello "},
        {"<value> <string>a</string> </value>", "a"},
        {"<value><string/></value>", ""},
        {"<value/>", ""},
        {"<value>a &lt; b</value>", "a < b"},
        {"<value>&#65;&#x41;&#x61;</value>", "AAa"},
        {"<value>&#x1F600;</value>", "\xF0\x9F\x98\x80"},
        {"<value>&#xE4;&#x20AC;</value>", "\xC3\xA4\xE2\x82\xAC"},
        {"<value>&#x10FFFF;</value>", "\xF4\x8F\xBF\xBF"},
        {"<value>&amp;&apos;&quot;&gt;</value>", "&'\">"},
        {"<value>&#;</value>", std::string(1, '\0')},
        {"<value>&#x110000;</value>", "", "Unicode escape sequence invalid"},
        {"<value>&#1114112;</value>", "", "Unicode escape sequence invalid"},
        {"<value>&#x1234567;</value>", "", "Unicode escape sequence invalid"},
        {"<value>&#12a;</value>", "", "Unicode escape sequence invalid"},
        {"<value>&l;</value>", "", "Invalid escape character in string"},
        {"<value>&foo;</value>", "", "Invalid escape character in string"},
        {"<value>&;</value>", "", "Invalid escape character in string"},
    };
    for (const Case& c : cases) {
        Parsed p = value(c.value);
        if (c.error) {
            EXPECT_EQ(p.message, c.error) << c.value;
            continue;
        }
        // This check is fatal because after a failed parse params is no array, and params[0] below
        // would have no element to refer to.
        ASSERT_EQ(p.code, 0) << c.value << ": " << p.message;
        ASSERT_TRUE(p.params[0].isString()) << c.value;
        // The string is built from pointer and length, since the &#; case contains a zero byte at
        // which a C string comparison would stop.
        EXPECT_EQ(std::string(p.params[0].getString(), p.params[0].getStringLength()), c.text) << c.value;
    }
    // A name far longer than the known references must end in the same error as a short unknown
    // one.
    EXPECT_EQ(value("<value>&" + std::string(100, 'a') + ";</value>").message, "Invalid escape character in string");
}

TEST(XmlReader, Numbers)
{
    struct Case {
        const char* value;
        std::uint32_t flags; // of the parsed value; 0 for a failure
        double number;
        const char* error = nullptr;
    };
    // The flags show how a number is stored, which the double comparison alone can't. As a double,
    // 18446744073709551615 rounds to 18446744073709551616, so those two rows differ just in 0x2207
    // against 0xC207. The i4 tag takes values above the signed range, such as 4000000000, but
    // nothing below -2147483648. A whole number in a double tag is stored like an integer: 5 has
    // the flags 0x3E07 under either tag. Exponents too small give 0, those too large an error.
    const Case cases[] = {
        {"<value><i4>2147483648</i4></value>", 0x3A07, 2147483648.0},
        {"<value><int>-2147483648</int></value>", 0x1607, -2147483648.0},
        {"<value><i4>-2147483649</i4></value>", 0, 0, "Parse error: found <i4> requires 64 bit (double/i8) tag"},
        {"<value><i8>-2147483649</i8></value>", 0x1207, -2147483649.0},
        {"<value><i8>18446744073709551615</i8></value>", 0x2207, 18446744073709551615.0},
        {"<value><i8>18446744073709551616</i8></value>", 0, 0, "Parse error: found <i8> expected <double>"},
        {"<value><double>18446744073709551616</double></value>", 0xC207, 18446744073709551616.0},
        {"<value><i4>007</i4></value>", 0, 0, "Parse error with xml tag: expected < found 0"},
        {"<value><i4> 5</i4></value>", 0, 0, "Invalid value"},
        {"<value><i4>+5</i4></value>", 0, 0, "Invalid value"},
        {"<value><i4>5 </i4></value>", 0x3E07, 5},
        {"<value><double>5</double></value>", 0x3E07, 5},
        {"<value><i4>4000000000</i4></value>", 0x3A07, 4000000000.0},
        {"<value><i4>5</i8></value>", 0, 0, "Parse error: found </i8> expected </i4>"},
        {"<value><i4>1.5</i4></value>", 0, 0, "Parse error: found <i4> expected <double>"},
        {"<value><double>1.5</double></value>", 0xC207, 1.5},
        {"<value><double>-0.25e1</double></value>", 0xC207, -2.5},
        {"<value><double>1.</double></value>", 0, 0, "Missing fraction part in number"},
        {"<value><double>1e</double></value>", 0, 0, "Missing exponent in number"},
        {"<value><double>1e309</double></value>", 0, 0, "Number too big to be stored in double"},
        {"<value><double>1e-700</double></value>", 0xC207, 0},
        {"<value><double>1e-99999999999</double></value>", 0xC207, 0},
        {"<value><double>1e99999999999</double></value>", 0, 0, "Number too big to be stored in double"},
        {"<value><double>7.26249580091599e-28</double></value>", 0xC207, 7.26249580091599e-28},
        {"<value><double>585.5</double></value>", 0xC207, 585.5},
        {"<value><double>0.30000000000000004</double></value>", 0xC207, 0.30000000000000004},
        {"<value><double>0.1000000000000000055511151231257827</double></value>", 0xC207, 0.1},
    };
    for (const Case& c : cases) {
        Parsed p = value(c.value);
        if (c.error) {
            EXPECT_EQ(p.message, c.error) << c.value;
            continue;
        }
        ASSERT_EQ(p.code, 0) << c.value << ": " << p.message;
        EXPECT_EQ(p.params[0].flags(), c.flags) << c.value;
        // The comparison is exact, without a tolerance, so the reader has to round to the nearest
        // double. The long decimal expansion of 0.1 must give the very same bits as the literal
        // 0.1.
        EXPECT_EQ(p.params[0].getDouble(), c.number) << c.value;
    }
    // Overflow must also be noticed without an exponent: 320 nines are close to 1e320, beyond the
    // double limit of about 1.8e308.
    EXPECT_EQ(value("<value><double>" + std::string(320, '9') + "</double></value>").message,
        "Number too big to be stored in double");
}

TEST(XmlReader, BooleansDatesBase64AndStructures)
{
    // The date format carries no time zone and is read as local time, so the zone is fixed before
    // the first date is parsed. The setting stays in force for the rest of the process.
    ASSERT_EQ(setenv("TZ", "Europe/Berlin", 1), 0);
    tzset();
    EXPECT_TRUE(value("<value><boolean>1</boolean></value>").params[0].isTrue());
    EXPECT_EQ(value("<value><boolean>0</boolean></value>").params[0].getType(), FalseType);
    // White space before the digit isn't skipped; the message ends with the space that was found.
    EXPECT_EQ(value("<value><boolean> 1</boolean></value>").message, "Parsing was terminated: expected 0 or 1 found  ");
    EXPECT_EQ(value("<value><boolean>2</boolean></value>").message, "Parsing was terminated: expected 0 or 1 found 2");

    Parsed date = value("<value><dateTime.iso8601>20190102T03:04:05</dateTime.iso8601></value>");
    ASSERT_EQ(date.code, 0) << date.message;
    // In winter Berlin is one hour ahead of UTC, so 03:04:05 local is 02:04:05 UTC. Midnight UTC
    // of that day is 1546387200, and 7445 seconds more give 1546394645.
    EXPECT_EQ(date.params[0].getDateTime(), 1546394645);
    EXPECT_EQ(value("<value><dateTime.iso8601>2019-01-02T03:04:05</dateTime.iso8601></value>").message,
        "Parsing was terminated: failed to convert string to datetime");

    struct Base64Case {
        const char* text;
        std::string bytes;
        bool fails;
    };
    // Line breaks inside or after the data are ignored, but other text after the padding is an
    // error. A group must be complete: "QUJ" lacks its fourth character and fails, while "QUI="
    // gives two bytes. Empty text is valid and gives binary data of length zero.
    const Base64Case cases[] = {
        {"QUJD", "ABC", false},
        {"QUJ", "", true},
        {"QQ==", "A", false},
        {"QQ==\n", "A", false},
        {"QQ== x", "", true},
        {"QU\nJD", "ABC", false},
        {"QUI=", "AB", false},
        {"Q=", "", true},
        {"", "", false},
    };
    for (const Base64Case& c : cases) {
        Parsed p = value(std::string("<value><base64>") + c.text + "</base64></value>");
        if (c.fails) {
            EXPECT_EQ(p.message, "Error during base64 decode") << c.text;
            continue;
        }
        ASSERT_EQ(p.code, 0) << c.text << ": " << p.message;
        ASSERT_TRUE(p.params[0].isBinary());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.params[0].getBinary()), p.params[0].getBinaryLength()),
            c.bytes);
    }

    // An empty <value/> counts as an element and becomes an empty string, so this array has two
    // entries.
    Parsed array = value("<value><array><data><value>1</value><value/></data></array></value>");
    ASSERT_EQ(array.code, 0) << array.message;
    ASSERT_EQ(array.params[0].size(), 2u);
    EXPECT_STREQ(array.params[0][0].getString(), "1");
    EXPECT_STREQ(array.params[0][1].getString(), "");
    EXPECT_EQ(value("<value><array><data/></array></value>").params[0].size(), 0u);
    EXPECT_EQ(value("<value><array></array></value>").message, "Parse error: found </array> expected <data>");

    // Repeated names are kept as separate members, and an empty name is allowed, hence three
    // members. The lookup finds the first "a", the one holding 1; the later nil neither replaces
    // nor hides it.
    Parsed map = value("<value><struct><member><name>a</name><value><i4>1</i4></value></member>"
                       "<member><name></name><value/></member><member><name>a</name><value><nil/></value></member>"
                       "</struct></value>");
    ASSERT_EQ(map.code, 0) << map.message;
    EXPECT_EQ(map.params[0].memberCount(), 3u);
    EXPECT_EQ(map.params[0].findMember("a")->getInt(), 1);
    EXPECT_EQ(value("<value><struct><member><value/></member></struct></value>").message,
        "Parse error: found <value/> expected <name>");
}

TEST(XmlReader, DeepNestingFailsTheParse)
{
    // Builds the given number of arrays, one inside the other, around a single string: a depth of
    // 1 is an array holding "x".
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<value><array><data>";
        text += "<value>x</value>";
        for (int i = 0; i < depth; ++i)
            text += "</data></array></value>";
        return one(text.substr(0, text.size()));
    };
    // one() wraps the outermost <value> itself, so strip ours.
    auto body = [&](int depth) {
        std::string inner = nested(depth);
        return inner;
    };
    // The limit is checked from both sides: 256 nested arrays parse, one more fails.
    EXPECT_EQ(parse(body(256)).code, 0);
    EXPECT_NE(parse(body(257)).code, 0);
    // Deep enough to overflow a thread's stack if the grammar were unbounded.
    std::string deep;
    for (int i = 0; i < 23000; ++i)
        deep += "<value><struct><member><name>k</name>";
    // The tags are never closed, so an error is certain in any case. What counts is that the
    // parser returns at all rather than recursing once per level.
    EXPECT_NE(parse(one(deep)).code, 0);
}

TEST(XmlReader, InSituStringsReferToTheBody)
{
    std::string body = one("<value>in place</value>");
    std::vector<char> buffer(body.begin(), body.end());
    buffer.push_back(0);
    // These steps repeat those of parse, which would destroy the buffer before the addresses could
    // be compared.
    InSituStringStream stream(buffer.data(), body.size(), true, false);
    XmlReader reader(stream);
    Document document;
    reader.parseRequest(document);
    const Value& text = document.getValue()[0];
    EXPECT_EQ(text.flags(), 0x100006u); // a reference
    // The address must fall within the buffer, from its first byte up to but not including its
    // end.
    EXPECT_GE(text.getString(), buffer.data());
    EXPECT_LT(text.getString(), buffer.data() + buffer.size());
    // In the body the text is followed by a closing tag, so this match shows that the reader wrote
    // a terminating zero into the buffer.
    EXPECT_STREQ(text.getString(), "in place");
}

namespace {

// Records the capacity of the parameter array (the document's root) after every appended element.
struct CapacityRecorder : Document {
    // Holds a capacity once per change, not once per element, so its size is the number of
    // distinct steps the array went through.
    std::vector<std::uint32_t> capacities;
    void arraySeparator() override
    {
        // The base class goes first, so that the bytes read below describe the array after this
        // step.
        Document::arraySeparator();
        const unsigned char* raw = getValue().rawBytes();
        // The capacity is taken from bytes 12 to 15 of the value, lowest byte first: 0x10 0x27 0 0
        // gives 10000. A change to the memory layout of Value has to be followed here.
        const auto capacity = static_cast<std::uint32_t>(raw[12] | raw[13] << 8 | raw[14] << 16 | raw[15] << 24);
        if (capacities.empty() || capacities.back() != capacity)
            capacities.push_back(capacity);
    }
};

} // namespace

TEST(XmlReader, ManyParametersGrowTheArrayGeometrically)
{
    const std::size_t count = 20000;
    std::string params;
    for (std::size_t i = 0; i < count; ++i)
        params += "<param><value><i4>" + std::to_string(i) + "</i4></value></param>";
    const std::string body = call(params);
    std::vector<char> buffer(body.begin(), body.end());
    buffer.push_back(0);
    InSituStringStream stream(buffer.data(), body.size(), true, false);
    XmlReader reader(stream);
    // The reader reports to this document just as to a plain one; the override adds the recording.
    CapacityRecorder document;
    EXPECT_EQ(reader.parseRequest(document), "m");
    ASSERT_EQ(reader.getErrorCode(), 0) << reader.getErrorMessage();
    const Value& parsed = document.getValue();
    ASSERT_EQ(parsed.size(), count);
    EXPECT_EQ(parsed.at(0).getInt(), 0);
    EXPECT_EQ(parsed.at(count - 1).getInt(), static_cast<std::int32_t>(count - 1));

    // Each capacity is half as much again as the one before it, so the block moves a few dozen
    // times in all, not once per parameter.
    ASSERT_FALSE(document.capacities.empty());
    EXPECT_LT(document.capacities.size(), 40u);
    for (std::size_t i = 1; i < document.capacities.size(); ++i) {
        const std::uint32_t c = document.capacities[i - 1];
        // From 16 the steps are 24, 36, 54, 81 and then 81 + 41 = 122, as an odd capacity has its
        // half rounded up. A capacity of 0 is followed by 16.
        EXPECT_EQ(document.capacities[i], c == 0 ? 16 : c + (c + 1) / 2) << i;
    }
    EXPECT_GE(document.capacities.back(), count);
}
