/*
 * Feeds tables of small XML and JSON documents to the readers of the value types and compares the
 * return value, the resulting fields and, where a reader logs, the exact lines. Result and target
 * are checked separately, because a failed read can leave the target unchanged, cleared or partly
 * filled, depending on the type. Many cases therefore start from a value that already holds
 * something. Two recording classes catch the log lines, one passed to the reader as its log and
 * one being the value itself. The remaining tests cover the picture setters, the version check and
 * the lower-casing of texts.
 */
#include "productdb/values/ImageSource.h"
#include "productdb/values/ProductFamilyName.h"
#include "productdb/values/ProductSpecificValue.h"
#include "productdb/values/TextCase.h"
#include "productdb/values/ZPLEnabled.h"

#include "support/Documents.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace ZEL::PX3;
using productdb_test::parseJson;
using productdb_test::Xml;
using zel::commons::VersionNumber;

namespace {

// Keeps what the value logs instead of writing it to the engine log.
class RecordingLog : public SupportsLogging {
public:
    void log(const std::string& text, unsigned level) const override { lines.emplace_back(text, level); }
    mutable std::vector<std::pair<std::string, unsigned>> lines;
};

// This type logs through its own virtual log(), so the lines can only be caught by deriving from
// the value and reading into the derived object.
class RecordingZPLEnabled : public ZPLEnabled {
public:
    void log(const std::string& text, unsigned level) const override { lines.emplace_back(text, level); }
    mutable std::vector<std::pair<std::string, unsigned>> lines;
};

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ProductFamilyName, ReadsXmlChildren)
{
    // Name is read first and decides: without it both fields end up empty even though a version is
    // given. Without Version the read fails too, but the name stays. An empty Name element counts
    // as present, and a version text that is no number becomes 0 without failing.
    const struct {
        const char* xml;
        bool read;
        const char* name;
        std::uint32_t version;
    } cases[] = {
        {"<F><Name>Foo</Name><Version>3</Version></F>", true, "Foo", 3},
        {"<F><Version>3</Version></F>", false, "", 0}, // fields cleared
        {"<F><Name>Foo</Name></F>", false, "Foo", 0}, // Name kept
        {"<F><Name/><Version>x</Version></F>", true, "", 0},
    };
    for (const auto& c : cases) {
        Xml xml;
        // The old contents show whether the reader clears the fields. If it did not, Old and 9
        // would turn up in the failed cases.
        ProductFamilyName family{"Old", 9};
        EXPECT_EQ(family.readXml(xml.parse(c.xml)), c.read) << c.xml;
        EXPECT_EQ(family.Name, c.name) << c.xml;
        EXPECT_EQ(family.Version, c.version) << c.xml;
    }
}

TEST(ProductFamilyName, ReadsJsonMembers)
{
    // The JSON reader is stricter about the version than the XML one: a quoted number, nan, a
    // negative value or one beyond 32 bits fails the read, with the name already taken. A fraction
    // is cut off, so 3.7 becomes 3.
    const struct {
        const char* json;
        bool read;
        const char* name;
        std::uint32_t version;
    } cases[] = {
        {R"({"Name":"Foo","Version":3.7})", true, "Foo", 3},
        {R"({"Version":3})", false, "", 0},
        {R"({"Name":5,"Version":3})", false, "", 0},
        {R"({"Name":"Foo"})", false, "Foo", 0},
        {R"({"Name":"Foo","Version":"3"})", false, "Foo", 0},
        {R"({"Name":"Foo","Version":1e300})", false, "Foo", 0},
        {R"({"Name":"Foo","Version":nan})", false, "Foo", 0},
        {R"({"Name":"Foo","Version":-1})", false, "Foo", 0},
    };
    for (const auto& c : cases) {
        const auto object = parseJson(c.json);
        ASSERT_TRUE(object) << c.json;
        ProductFamilyName family;
        EXPECT_EQ(family.readJson(*object), c.read) << c.json;
        EXPECT_EQ(family.Name, c.name) << c.json;
        EXPECT_EQ(family.Version, c.version) << c.json;
    }
}

TEST(ImageSource, ReadsXmlElement)
{
    // A Data element that is not valid base64, even one lacking just its final padding sign, still
    // counts as read and leaves a picture of kind None. Only an element with neither usable
    // children nor text returns false.
    const struct {
        const char* xml;
        bool read;
        ImageSource::Kind kind;
        const char* text;
        const char* data;
    } cases[] = {
        {"<Icon><Data>aGVsbG8=</Data><ProductFamily><Name>Foo</Name></ProductFamily></Icon>", true,
            ImageSource::FamilyReference, "", ""}, // the family beats the bytes
        {"<Icon><Data>aGVsbG8=</Data></Icon>", true, ImageSource::InlineBytes, "", "hello"},
        {"<Icon><Data>!!not base64</Data></Icon>", true, ImageSource::None, "", ""},
        {"<Icon><Data>aGVsbG8</Data></Icon>", true, ImageSource::None, "", ""},
        {"<Icon>icons\\foo.png</Icon>", true, ImageSource::FilePath, "icons\\foo.png", ""},
        {"<Icon/>", false, ImageSource::InlineBytes, "", "old"}, // unchanged
        {"<Icon><Other/></Icon>", false, ImageSource::InlineBytes, "", "old"},
    };
    for (const auto& c : cases) {
        Xml xml;
        ImageSource image;
        // Gives the picture a known state, so that "old" in the table means untouched. The
        // successful cases must also get rid of these bytes.
        image.setBytes(bytes("old"));
        EXPECT_EQ(image.readXml(xml.parse(c.xml)), c.read) << c.xml;
        EXPECT_EQ(image.kind(), c.kind) << c.xml;
        EXPECT_EQ(image.text(), c.text) << c.xml;
        EXPECT_EQ(image.bytes(), bytes(c.data)) << c.xml;
    }
}

TEST(ImageSource, ReadsJsonObject)
{
    // A ProductFamily object wins over Data even when it has no name, although ProductFamilyName
    // itself reports such an object as a failed read. A ProductFamily that is a plain string is
    // ignored, and Data is used. Text that is not base64 gives None, while a number in Data counts
    // as nothing to read.
    const struct {
        const char* json;
        bool read;
        ImageSource::Kind kind;
        const char* family;
        const char* data;
    } cases[] = {
        {R"({"Data":"aGVsbG8=","ProductFamily":{"Name":"Foo","Version":2}})", true, ImageSource::FamilyReference, "Foo", ""},
        {R"({"ProductFamily":{"Version":2}})", true, ImageSource::FamilyReference, "", ""},
        {R"({"ProductFamily":"Foo","Data":"aGVsbG8="})", true, ImageSource::InlineBytes, "", "hello"},
        {R"({"Data":"a*b="})", true, ImageSource::None, "", ""},
        {R"({"Data":5})", false, ImageSource::FilePath, "", ""},
        {R"({})", false, ImageSource::FilePath, "", ""},
    };
    for (const auto& c : cases) {
        const auto object = parseJson(c.json);
        ASSERT_TRUE(object) << c.json;
        ImageSource image;
        // The two failing cases expect the kind FilePath, which can only come from here.
        image.setFilePath("old.png");
        EXPECT_EQ(image.readJson(*object), c.read) << c.json;
        EXPECT_EQ(image.kind(), c.kind) << c.json;
        EXPECT_EQ(image.family().Name, c.family) << c.json;
        EXPECT_EQ(image.bytes(), bytes(c.data)) << c.json;
    }
}

TEST(ImageSource, DropsTheBytesWhenTheKindChanges)
{
    // The bytes are set anew before each change, so each of the three ways out of InlineBytes is
    // tested by itself and not on a picture that is already empty.
    ImageSource image;
    image.setBytes(bytes("png"));
    image.setFilePath("a.png");
    EXPECT_TRUE(image.bytes().empty());
    image.setBytes(bytes("png"));
    image.setFamily(ProductFamilyName{"Foo", 1});
    EXPECT_TRUE(image.bytes().empty());
    image.setBytes(bytes("png"));
    image.clear();
    EXPECT_EQ(image.kind(), ImageSource::None);
    EXPECT_TRUE(image.bytes().empty());
}

TEST(ProductSpecificValue, ReadsXmlChildren)
{
    const char* const couldNotRead = "Could not read product specific tag!";
    const char* const invalidType = "Invalid type attribute in product specific tag!";
    // Without a type attribute the content is text, and an empty element is the empty text. With a
    // type an empty element is an error. The names are case-sensitive, and an empty type is
    // invalid, not the same as none. Numbers take their leading digits, so 12abc gives 12 and abc
    // gives 0, but a letter beyond ASCII turns the whole text into 0.
    const struct {
        const char* xml;
        bool read;
        ProductSpecificValue expected;
        const char* warning;
    } cases[] = {
        {"<K>text</K>", true, ProductSpecificValue::fromText("text"), nullptr},
        {"<K/>", true, ProductSpecificValue::fromText(""), nullptr},
        {"<K type='String'>a b</K>", true, ProductSpecificValue::fromText("a b"), nullptr},
        {"<K type='Number'>42</K>", true, ProductSpecificValue::fromNumber(42), nullptr},
        {"<K type='Number'>-7</K>", true, ProductSpecificValue::fromNumber(-7), nullptr},
        {"<K type='Number'>12abc</K>", true, ProductSpecificValue::fromNumber(12), nullptr},
        {"<K type='Number'>abc</K>", true, ProductSpecificValue::fromNumber(0), nullptr},
        {"<K type='Number'>4\xC3\xA9</K>", true, ProductSpecificValue::fromNumber(0), nullptr},
        {"<K type='Number'/>", false, {}, couldNotRead},
        {"<K type='String'/>", false, {}, couldNotRead},
        {"<K type='number'>1</K>", false, {}, invalidType},
        {"<K type=''>1</K>", false, {}, invalidType},
    };
    for (const auto& c : cases) {
        Xml xml;
        RecordingLog log;
        ProductSpecificValue value;
        EXPECT_EQ(value.readXml(xml.parse(c.xml), log), c.read) << c.xml;
        // After a failed read the value is left unchecked, so the empty expected entries in the
        // table are only fillers.
        if (c.read) {
            EXPECT_EQ(value, c.expected) << c.xml;
        }
        if (c.warning) {
            // Exactly one line, so a failure must not be reported twice. The ASSERT also protects
            // the access to the first line below.
            ASSERT_EQ(log.lines.size(), 1u) << c.xml;
            EXPECT_EQ(log.lines[0], std::make_pair(std::string(c.warning), 2u)) << c.xml;
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.xml;
        }
    }
}

TEST(ProductSpecificValue, ReadsJsonMembers)
{
    // Fractions are cut towards zero, so -3.9 becomes -3 and not -4. 3e9 is above 2147483647 and
    // is refused, not clamped. Booleans, objects and nan are no values here either.
    const auto object = parseJson(R"({"s":"x","n":-3.9,"big":3e9,"b":true,"o":{},"nan":nan})");
    ASSERT_TRUE(object);
    const struct {
        const char* name;
        bool read;
        ProductSpecificValue expected;
    } cases[] = {
        {"s", true, ProductSpecificValue::fromText("x")},
        {"n", true, ProductSpecificValue::fromNumber(-3)},
        {"big", false, {}},
        {"b", false, {}},
        {"o", false, {}},
        {"nan", false, {}},
        {"missing", false, {}},
    };
    for (const auto& c : cases) {
        ProductSpecificValue value;
        EXPECT_EQ(value.readJson(*object, c.name), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(value, c.expected) << c.name;
        }
    }
}

TEST(ZPLEnabled, EnablesByFlagAndRange)
{
    // The flag applies to versions inside the range, and those outside get the opposite: with
    // false and 2 to 3, version 2.5 is disabled and 1.0 enabled. With both bounds empty every
    // version listed here counts as inside.
    const struct {
        bool flag;
        const char* min;
        const char* max;
        const char* version;
        bool enabled;
    } cases[] = {
        {true, "", "", "1.0", true},
        {false, "", "", "1.0", false},
        {true, "2", "3", "2.5", true},
        {true, "2", "3", "3.5", false},
        {false, "2", "3", "2.5", false},
        {false, "2", "3", "1.0", true},
        {false, "2", "3", "", false}, // an unknown version gets the flag
        {true, "2", "3", "", true},
    };
    for (const auto& c : cases) {
        ZPLEnabled zpl;
        zpl.flag = c.flag;
        zpl.range.min = VersionNumber::fromString(c.min);
        zpl.range.max = VersionNumber::fromString(c.max);
        EXPECT_EQ(zpl.isEnabledFor(VersionNumber::fromString(c.version)), c.enabled)
            << c.flag << " " << c.min << ".." << c.max << " " << c.version;
    }
}

TEST(ZPLEnabled, ReadsXmlElement)
{
    // The flag text must be exactly true or false, so a capital letter or a leading blank is
    // refused, and the given minVersion is then not taken. A minimum above the maximum also fails
    // the read and leaves no minimum, but the flag has already changed to false. An element of
    // another name is refused without a line.
    const struct {
        const char* xml;
        bool read;
        bool flag;
        const char* min;
        const char* logged; // the text inside the invalid-tag line
    } cases[] = {
        {"<ZPLEnabled>false</ZPLEnabled>", true, false, "", nullptr},
        {"<ZPLEnabled minVersion='2.0'>true</ZPLEnabled>", true, true, "2.0", nullptr},
        {"<ZPLEnabled minVersion='3' maxVersion='2'>false</ZPLEnabled>", false, false, "", nullptr},
        {"<ZPLEnabled minVersion='2'>True</ZPLEnabled>", false, true, "", "True"},
        {"<ZPLEnabled> true</ZPLEnabled>", false, true, "", " true"},
        {"<ZPLEnabled/>", false, true, "", ""},
        {"<Other>false</Other>", false, true, "", nullptr},
    };
    for (const auto& c : cases) {
        Xml xml;
        RecordingZPLEnabled zpl;
        // The shift operator is the XML reader of this type and returns whether the element was
        // accepted.
        EXPECT_EQ(zpl << xml.parse(c.xml), c.read) << c.xml;
        EXPECT_EQ(zpl.flag, c.flag) << c.xml;
        EXPECT_EQ(zpl.range.min, VersionNumber::fromString(c.min)) << c.xml;
        // Null means that no line is expected. The empty string is different: it expects a line
        // with nothing between the fixed parts, as for the empty element.
        if (c.logged) {
            ASSERT_EQ(zpl.lines.size(), 1u) << c.xml;
            EXPECT_EQ(zpl.lines[0].first, std::string("ZPLEnabled::operator<< : Invalid ZPLEnabled Tag: ") + c.logged + " should be either \"true\" or \"false\"");
            EXPECT_EQ(zpl.lines[0].second, 5u);
        } else {
            EXPECT_TRUE(zpl.lines.empty()) << c.xml;
        }
    }
}

TEST(ZPLEnabled, ReadsJsonObject)
{
    // The flag has to be a JSON boolean, and without a usable one the read fails and the range
    // stays empty. A version given as a number is just left out, so the second case still succeeds
    // with an open minimum.
    const struct {
        const char* json;
        bool read;
        bool flag;
        const char* min;
    } cases[] = {
        {R"({"value":false,"minVersion":"2"})", true, false, "2"},
        {R"({"value":false,"minVersion":2})", true, false, ""}, // the flag is taken all the same
        {R"({"value":"false"})", false, true, ""},
        {R"({"minVersion":"2"})", false, true, ""},
    };
    for (const auto& c : cases) {
        const auto object = parseJson(c.json);
        ASSERT_TRUE(object) << c.json;
        ZPLEnabled zpl;
        EXPECT_EQ(zpl.readJson(*object), c.read) << c.json;
        EXPECT_EQ(zpl.flag, c.flag) << c.json;
        EXPECT_EQ(zpl.range.min, VersionNumber::fromString(c.min)) << c.json;
    }
}

} // namespace

TEST(TextCase, LowerCaseCopyOfAsciiAndOtherTexts)
{
    // The signs @ [ ` and { are the ASCII neighbours of the letter ranges and must not be shifted.
    // The text with a zero byte is built with its length of 3, since a plain literal would end at
    // the A. The capital umlaut changes only its second byte, from 84 to A4, and the sharp s is
    // lower case already.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Content", "content"},
        {"PLUGIN_type", "plugin_type"},
        {"already lower 123 @[`{", "already lower 123 @[`{"},
        {"", ""},
        {std::string("A\0B", 3), std::string("a\0b", 3)},
        {"\xC3\x84PFEL", "\xC3\xA4pfel"}, // a letter beyond ASCII is lowered too
        {"\xC3\x9F", "\xC3\x9F"},
    };
    for (const auto& [text, lower] : cases)
        EXPECT_EQ(lowerCaseCopy(text), lower) << text;
}
