// The values as record members: pictures and family names through the engine's member readers and
// writers, the first admitted picture element, and every value type written and read back in both
// forms and across them.
#include "productdb/values/ImageSource.h"
#include "productdb/values/ProductFamilyName.h"
#include "productdb/values/ProductSpecificValue.h"
#include "productdb/values/VersionRange.h"
#include "productdb/values/XmlElements.h"
#include "productdb/values/ZPLEnabled.h"

#include "support/Documents.h"

#include <engine/JSONProperties.h>
#include <zelxml/Nodes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZEL::PX3;
using productdb_test::parseJson;
using productdb_test::reparseJson;
using productdb_test::Xml;
using zel::commons::VersionNumber;

namespace {

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// This helper and the two after it build the expected pictures through the setters, which set the
// kind along with the content, so one comparison covers both.
ImageSource fileImage(const std::string& path)
{
    ImageSource image;
    image.setFilePath(path);
    return image;
}

ImageSource inlineImage(const std::string& data)
{
    ImageSource image;
    image.setBytes(bytes(data));
    return image;
}

ImageSource familyImage(const std::string& name, std::uint32_t version)
{
    ImageSource image;
    image.setFamily(ProductFamilyName{name, version});
    return image;
}

TEST(ImageSourceMember, ReadsAStringOrAnObject)
{
    // A string member is taken as a file path, and an object member is read as a picture of its
    // own, here with base64 text for hello. The number in Logo fits neither form. The doubled
    // backslash is a JSON escape and yields a single one.
    const auto object = parseJson(R"({"Icon":"icons\\a.png","Header":{"Data":"aGVsbG8="},"Logo":5,)"
                                  R"("Family":{"Name":"Foo","Version":2},"Bad":"x"})");
    ASSERT_TRUE(object);
    ImageSource icon;
    ASSERT_TRUE(readStringProperty(*object, "Icon", icon));
    EXPECT_EQ(icon, fileImage("icons\\a.png"));
    ImageSource header;
    ASSERT_TRUE(readStringProperty(*object, "Header", header));
    EXPECT_EQ(header, inlineImage("hello"));
    // Filled beforehand to show that neither a member of the wrong type nor a missing one touches
    // the target.
    ImageSource logo = fileImage("kept.png");
    EXPECT_FALSE(readStringProperty(*object, "Logo", logo));
    EXPECT_FALSE(readStringProperty(*object, "Missing", logo));
    EXPECT_EQ(logo, fileImage("kept.png"));

    ProductFamilyName family;
    // Unlike the picture reader, this one accepts only an object, so the plain string in Bad is
    // refused.
    EXPECT_TRUE(readObjectMember(*object, "Family", family));
    EXPECT_EQ(family, (ProductFamilyName{"Foo", 2}));
    EXPECT_FALSE(readObjectMember(*object, "Bad", family));
    EXPECT_FALSE(readObjectMember(*object, "Missing", family));
}

TEST(ImageSourceMember, TheFirstAdmittedElementWins)
{
    Xml xml;
    // The first Icon is limited to the Mac and gets passed over. Of the two unrestricted ones the
    // earlier wins, and second.png is never used.
    auto* record = xml.parse("<Product><Icon platform='Mac'>mac.png</Icon><Icon>first.png</Icon>"
                             "<Icon>second.png</Icon><Header platform='Mac'>mac.png</Header></Product>");
    ASSERT_TRUE(record);
    // Both searches share this cursor. Header stands behind the icons in the document and is asked
    // for second.
    zelxml::ElementCursor cursor(record);
    ImageSource icon;
    EXPECT_TRUE(findPlatformElement(cursor, "Icon", icon));
    EXPECT_EQ(icon, fileImage("first.png"));
    ImageSource header = fileImage("kept.png");
    // The only Header is meant for another platform. That counts as not found, and the earlier
    // value stays.
    EXPECT_FALSE(findPlatformElement(cursor, "Header", header));
    EXPECT_EQ(header, fileImage("kept.png"));
}

// Four-way conversions: XML -> XML, JSON -> JSON, XML -> JSON and JSON -> XML give the value back.
template <typename Value, typename WriteXml, typename ReadXml, typename WriteJson, typename ReadJson>
void expectRoundTrips(const Value& value, WriteXml writeXml, ReadXml readXml, WriteJson writeJson, ReadJson readJson)
{
    // Writes the value into a new document, turns it into text and parses that text again, so
    // escaping and encoding are tested and not just the tree in memory.
    auto throughXml = [&](const Value& in) {
        Xml xml;
        writeXml(in, xml.create("Product"));
        const std::string text = xml.text();
        // Starts from a default value, so nothing of the input can reach the result except through
        // the document.
        Value out{};
        EXPECT_TRUE(readXml(out, xml.reparse())) << text;
        return out;
    };
    auto throughJson = [&](const Value& in) {
        JSON::Object object;
        writeJson(in, object);
        const auto parsed = reparseJson(object);
        Value out{};
        // The check of parsed comes first because readJson dereferences it.
        EXPECT_TRUE(parsed && readJson(out, *parsed)) << productdb_test::jsonText(object);
        return out;
    };
    EXPECT_EQ(throughXml(value), value);
    EXPECT_EQ(throughJson(value), value);
    // The crossed conversions catch a detail that one form keeps and the other loses, even when
    // each form reads back its own output.
    EXPECT_EQ(throughJson(throughXml(value)), value);
    EXPECT_EQ(throughXml(throughJson(value)), value);
}

TEST(ValueRoundTrips, VersionRange)
{
    // An empty text stands for an open bound, so the pairs cover no bound, one on either side,
    // equal bounds and a range with different numbers of parts. The first element spells out
    // std::pair because the braced ones after it take their type from it.
    for (auto [min, max] : {std::pair{"", ""}, {"1.2", ""}, {"", "3.4.5.6"}, {"1.2.3", "1.2.3"}, {"0.0.0.1", "9"}}) {
        VersionRange range;
        range.min = VersionNumber::fromString(min);
        range.max = VersionNumber::fromString(max);
        expectRoundTrips(
            range, [](const VersionRange& r, xercesc::DOMElement* e) { r.writeXml(e); },
            [](VersionRange& r, const xercesc::DOMElement* e) { return r.readXml(e); },
            [](const VersionRange& r, JSON::Object& o) { r.writeJson(o); },
            [](VersionRange& r, const JSON::Object& o) { return r.readJson(o); });
    }
}

TEST(ValueRoundTrips, ProductFamilyName)
{
    // The second name contains letters beyond ASCII and a space, and 4294967295 is the largest
    // 32-bit version, which must not turn negative or lose digits on the way through a JSON
    // number.
    for (const ProductFamilyName& family : {ProductFamilyName{"Foo", 0}, ProductFamilyName{"F\xC3\xBC\xC3\x9F 2", 4294967295u}})
        expectRoundTrips(
            family, [](const ProductFamilyName& f, xercesc::DOMElement* e) { f.writeXml(e); },
            [](ProductFamilyName& f, const xercesc::DOMElement* e) { return f.readXml(e); },
            [](const ProductFamilyName& f, JSON::Object& o) { f.writeJson(o); },
            [](ProductFamilyName& f, const JSON::Object& o) { return f.readJson(o); });
}

TEST(ValueRoundTrips, ImageSource)
{
    // Holds each byte value from 0 to 255 once. Zero bytes and bytes above 127 would be damaged if
    // the picture were written as plain text and not encoded.
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.push_back(static_cast<char>(b));
    // The record writers put a picture into its own element or member; so do these.
    for (const ImageSource& image : {fileImage("icons\\a b.png"), inlineImage(allBytes), inlineImage("x"),
             familyImage("Foo", 3), familyImage("", 0)})
        expectRoundTrips(
            image,
            [](const ImageSource& i, xercesc::DOMElement* e) { i.writeXml(addChildElement(e, "Icon")); },
            [](ImageSource& i, const xercesc::DOMElement* e) { return i.readXml(firstChildElement(e, "Icon")); },
            [](const ImageSource& i, JSON::Object& o) { writePropertyMember(o, "Icon", i); },
            [](ImageSource& i, const JSON::Object& o) { return readStringProperty(o, "Icon", i); });
}

TEST(ValueRoundTrips, ProductSpecificValue)
{
    // Needed by the XML reader only, which takes the log as an argument. The JSON reader has no
    // such parameter.
    SupportsLogging log;
    // The text "12" must come back as text and not as the number 12, so the written form has to
    // carry the type. The empty text must survive as a value too, and 2147483647 is the upper
    // limit of a signed 32-bit number.
    for (const ProductSpecificValue& value :
        {ProductSpecificValue::fromText("text"), ProductSpecificValue::fromText(""), ProductSpecificValue::fromNumber(-5),
            ProductSpecificValue::fromNumber(2147483647), ProductSpecificValue::fromText("12")})
        expectRoundTrips(
            value, [](const ProductSpecificValue& v, xercesc::DOMElement* e) { v.writeXml(addChildElement(e, "Key")); },
            [&](ProductSpecificValue& v, const xercesc::DOMElement* e) { return v.readXml(firstChildElement(e, "Key"), log); },
            [](const ProductSpecificValue& v, JSON::Object& o) { v.writeJson(o, "Key"); },
            [](ProductSpecificValue& v, const JSON::Object& o) { return v.readJson(o, "Key"); });
}

TEST(ValueRoundTrips, ZPLEnabled)
{
    for (bool flag : {true, false})
        for (auto [min, max] : {std::pair{"", ""}, {"2.0", "3.1.4"}}) {
            // Each flag is tried with an open range and with 2.0 to 3.1.4, which makes four
            // values. In XML the value gets a child element of its own, in JSON it writes its
            // members straight into the given object.
            ZPLEnabled zpl;
            zpl.flag = flag;
            zpl.range.min = VersionNumber::fromString(min);
            zpl.range.max = VersionNumber::fromString(max);
            expectRoundTrips(
                zpl,
                [](const ZPLEnabled& z, xercesc::DOMElement* e) { z.writeXml(addChildElement(e, "ZPLEnabled")); },
                [](ZPLEnabled& z, const xercesc::DOMElement* e) { return z << firstChildElement(e, "ZPLEnabled"); },
                [](const ZPLEnabled& z, JSON::Object& o) { z.writeJson(o); },
                [](ZPLEnabled& z, const JSON::Object& o) { return z.readJson(o); });
        }
}

} // namespace

TEST(XmlNumbers, PlainDigitsReadAsTheXmlLayerReadsThem)
{
    // The texts sit around the places where number readers tend to differ: nine and ten digits,
    // both sides of the signed and unsigned 32-bit limits, signs, blanks, trailing letters and
    // letters beyond ASCII. In ASCII, @ comes directly before A and [ directly after Z, so they
    // test the edges of a letter check.
    const std::vector<std::string> texts = {"0", "7", "007", "123456789", "999999999", "1234567890", "4294967295",
        "4294967296", "2147483647", "2147483648", "-1", "-0", "-123456789",
        "-2147483648", "-2147483649", "+5", " 5", "5 ", "5x", "x5", "", "-",
        "1.5", "\xC3\xA4", "Omega", "a", "Z9", "zeta 12", "\xC3\xA4\x31\x32", "A\xC3\xA4\x31\x32", "[5", "@5"};
    for (const std::string& text : texts) {
        // No expected number is written down. The rule is agreement with the XML layer, whatever
        // it makes of an overflow or of an empty text.
        EXPECT_EQ(numberOfText(text), zelxml::toInt(text)) << text;
        EXPECT_EQ(unsignedOfText(text), zelxml::toUInt(text)) << text;
    }
}
