// Writing records back, the property forms and the checksum.
#include "productdb/records/PlatformValues.h"

#include "support/RecordingRecord.h"

#include <gp/Digest.h>
#include <zelxml/Nodes.h>

#include <gtest/gtest.h>

using namespace ZEL::PX3;
using productdb_test::RecordingRecord;
using productdb_test::Xml;
using zel::commons::VersionNumber;

namespace {

// Identity shared by the records read from XML in these tests. The FieldText test spells the same
// UPID and Name out again inside its expected digest text, so a change here must be made there
// too.
const std::string head = "<UPID>0f6c2d7e-1a2b-4c3d-8e9f-001122334455</UPID><Name>N</Name>";

// Walks the direct children in document order and skips text and comment nodes. An element that
// occurs twice is listed twice, so the comparisons below check count and order together. The
// element is dereferenced at once and must not be null.
std::vector<std::string> childNames(const xercesc::DOMElement* element)
{
    std::vector<std::string> names;
    for (const xercesc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
            names.push_back(zelxml::nodeName(child));
    return names;
}

TEST(ProductInfoWrite, XmlOrderAndConditions)
{
    RecordingRecord record;
    // The values are spelled differently from how they are written back: APP, BOTH and the
    // upper-case, unsorted SNPID let the checks below see the normalising. InternalName repeats
    // the Name on purpose, and ZPLEnabled is left out.
    ASSERT_TRUE(record.readXmlText(
        "<Product version='3' hash=''>" + head + "<InternalName>N</InternalName><Type>APP</Type><ProductFamily><Name>Omega</Name><Version>2</Version></ProductFamily>"
                                                 "<AuthAppID>7100</AuthAppID><PluginID fx='true'>9</PluginID><PluginID>8</PluginID><Company>Co</Company>"
                                                 "<Value>-4</Value><ShopLink>https://shop.invalid/n</ShopLink><SNPID>00B001</SNPID><BinName>n.exe</BinName>"
                                                 "<Logo>logo.png</Logo><HostMode>BOTH</HostMode><RegKey>Key</RegKey><FileExtension>.n</FileExtension>"
                                                 "<Icon><Data>aGVsbG8=</Data></Icon><Flavour><Name>F</Name><SNPID>00B</SNPID></Flavour></Product>"));
    Xml xml;
    xercesc::DOMElement* product = xml.create("Product");
    record.writeXml(product);
    // The list is exact, so it also proves what is absent: InternalName is dropped because it
    // equals the Name. ZPLEnabled appears although the input has none.
    EXPECT_EQ(childNames(product), (std::vector<std::string>{"UPID", "Name", "Type", "ProductFamily", "AuthAppID", "PluginID", "PluginID", "ZPLEnabled", "Company", "Value", "ShopLink", "SNPID", "BinName", "Logo", "HostMode", "RegKey", "FileExtension", "Icon", "Flavour"}));
    const std::string text = xml.text();
    EXPECT_NE(text.find("<Product version=\"3\""), std::string::npos);
    EXPECT_EQ(text.find("hash="), std::string::npos); // an empty hash is not written
    // Enumerated values come back in one fixed spelling whatever case was read: APP becomes App,
    // and BOTH becomes Both below.
    EXPECT_NE(text.find("<Type>App</Type>"), std::string::npos);
    EXPECT_NE(text.find("<HostMode>Both</HostMode>"), std::string::npos);
    // The tag is matched up to its closing bracket, so an id read without fx must come back
    // without the attribute, not with a false one.
    EXPECT_NE(text.find("<PluginID>8</PluginID>"), std::string::npos);
    EXPECT_NE(text.find("<PluginID fx=\"true\">9</PluginID>"), std::string::npos);
    // The SNPID is handled in groups of three characters, which are lower-cased and sorted: 00B001
    // splits into 00b and 001 and is written as 00100b.
    EXPECT_NE(text.find("<SNPID>00100b</SNPID>"), std::string::npos);
    EXPECT_NE(text.find("<ZPLEnabled>true</ZPLEnabled>"), std::string::npos);

    // Nothing optional: no version, no InternalName equal to the Name, no RegKey from the fallback.
    RecordingRecord bare;
    // This input is a bare run of child elements, while the first record was given a whole Product
    // element; readXmlText takes both. PoweredBy is read here but must not come back as an element
    // of its own.
    ASSERT_TRUE(bare.readXmlText(head + "<Type>content</Type><PoweredBy>emberkeys</PoweredBy>"));
    Xml bareXml;
    xercesc::DOMElement* bareProduct = bareXml.create("Product");
    bare.writeXml(bareProduct);
    EXPECT_EQ(childNames(bareProduct), (std::vector<std::string>{"UPID", "Name", "Type", "ZPLEnabled"})) << bareXml.text();
    EXPECT_EQ(bareXml.text().find("<Product version"), std::string::npos);
}

TEST(ProductInfoWrite, JsonOrderAndConditions)
{
    RecordingRecord record;
    // The text holds members only, without the enclosing braces. AuthAppID and ScanMode are part
    // of the input but not of the member list expected back, and FileExtension moves ahead of
    // Icon, so the output order does not follow the input.
    ASSERT_TRUE(record.readJsonText(
        R"("Version":2,"hash":"h","UPID":"0f6c2d7e-1a2b-4c3d-8e9f-001122334455","Name":"N","InternalName":"I","Type":"plugin",)"
        R"("ProductFamily":{"Name":"Omega","Version":2},"Company":"Co","Value":3,"SNPID":"001","BinName":"n.dll","Logo":"l.png",)"
        R"("RegKey":{"platform":"PC","Value":"K"},"Icon":"i.png","ProductSpecific":{"k":1},"Flavours":[{"Name":"F","Value":2}],)"
        R"("PluginIDs":[{"id":5},{"fx":true,"id":6}],"AuthAppID":7200,"FileExtension":".n","ScanMode":"user")"));
    JSON::Object object;
    // Planted so that the exact member list below fails if writeJson adds to what the object
    // already holds instead of starting afresh.
    object.addString("stale", "x");
    record.writeJson(object);
    EXPECT_EQ(object.memberOrder(),
        (std::vector<std::string>{"Timestamp", "Item", "Version", "hash", "UPID", "Name", "InternalName", "Type",
            "ProductFamily", "ZPLEnabled", "Company", "Value", "SNPID", "BinName", "Logo", "RegKey",
            "FileExtension", "Icon", "ProductSpecific", "Flavours", "PluginIDs"}));
    std::string text = productdb_test::jsonText(object);
    EXPECT_NE(text.find(R"("Timestamp":"2026-Jan-02 03:04:05")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("Flavours":[{"Name":"F","Value":2}])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("PluginIDs":[{"id":5},{"fx":true,"id":6}])"), std::string::npos) << text;
    // The platform was read as PC and is written as Win, so the two spellings name one platform
    // and only the second is produced.
    EXPECT_NE(text.find(R"("RegKey":{"platform":"Win","Value":"K"})"), std::string::npos) << text;

    // A record that was never read shows the minimum output: Name is written even when empty and
    // ZPLEnabled with its default of true, while an unset UPID, Type or Version leaves no member
    // behind.
    ProductInfo fresh;
    JSON::Object empty;
    fresh.writeJson(empty);
    EXPECT_EQ(productdb_test::jsonText(empty),
        R"({"Timestamp":"not-a-date-time","Item":"Product","Name":"","ZPLEnabled":{"value":true}})");
}

TEST(ProductInfoWrite, PropertyForms)
{
    // The JSON shape depends on the entries: one without a condition becomes a plain value, one
    // with a condition becomes an object with the text under "Value", and several become an array
    // of such objects. An empty element gives no member at all.
    const struct {
        const char* xml;
        const char* json;
    } cases[] = {
        {"<BinName>a.dll</BinName>", R"({"BinName":"a.dll"})"},
        {"<BinName platform='Mac'>a.dll</BinName>", R"({"BinName":{"platform":"Mac","Value":"a.dll"}})"},
        {"<BinName target='VST'>a.dll</BinName><BinName target='VST64 AAX64'>b.dll</BinName>",
            R"({"BinName":[{"target":"VST","Value":"a.dll"},{"target":"VST64 AAX64","Value":"b.dll"}]})"},
        {"<BinName/>", R"({})"},
    };
    for (const auto& c : cases) {
        Xml xml;
        Property<std::string> property("BinName");
        // The property is handed the parent element and finds the children bearing its own name,
        // which is why each case is wrapped in R.
        property.readXml(xml.parse(std::string("<R>") + c.xml + "</R>"));
        JSON::Object object;
        property.writeJson(object);
        EXPECT_EQ(productdb_test::jsonText(object), c.json) << c.xml;
        // The JSON form reads back to the same entries, targets included.
        Property<std::string> back("BinName");
        back.readJson(*productdb_test::parseJson(c.json));
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(back.entries.size(), property.entries.size()) << c.json;
        for (std::size_t i = 0; i < back.entries.size(); ++i) {
            EXPECT_EQ(back.entries[i].requirement.targets, property.entries[i].requirement.targets) << c.json;
            EXPECT_EQ(back.entries[i].requirement.platform, property.entries[i].requirement.platform) << c.json;
        }
    }
    Property<std::uint32_t> numbers("Visibility");
    // Only two of the five items may survive. 7.9 is cut to 7 and is the last one kept, so just
    // one of the four before it counts: the string "4", the bare 5 and the negative -1 are not
    // accepted as entries beside 3.
    numbers.readJson(*productdb_test::parseJson(R"({"Visibility":[{"Value":3},{"Value":"4"},5,{"Value":-1},{"Value":7.9}]})"));
    ASSERT_EQ(numbers.entries.size(), 2u);
    EXPECT_EQ(numbers.entries[1].value, 7u);
    EXPECT_EQ(numbers.bestValue(1, VersionNumber(), 0), 7u); // equal weight: the later entry
}

TEST(ProductInfoWrite, ConditionMembersReadAsTheirAttributes)
{
    // One condition as attributes of an element and as members beside "Value": both forms give the
    // same condition, every bound and the targets included; members of another kind are ignored.
    const struct {
        // Both strings are pasted into a larger text: the attributes follow the element name
        // directly and so begin with a space, and the members stand before "Value" and so end with
        // a comma.
        const char* attributes;
        const char* members;
    } cases[] = {
        {"", ""},
        {"", R"("minVersion":2,"target":7,"maxOSVersionWin":10,)"},
        {" target='VST64 AAX64'", R"("target":"VST64 AAX64",)"},
        {" minVersion='1.2' maxVersion='3.4'", R"("maxVersion":"3.4","minVersion":"1.2",)"},
        {" minOSVersionWin='6.1' maxOSVersionWin='10.0'", R"("minOSVersionWin":"6.1","maxOSVersionWin":"10.0",)"},
        {" platform='Mac' minOSVersionMac='10.14' maxOSVersionMac='13'",
            R"("platform":"Mac_x64","minOSVersionMac":"10.14","maxOSVersionMac":"13",)"},
        {" platform='Linux' minOSVersionLinux='5' maxOSVersionLinux='6.2'",
            R"("platform":"Linux","minOSVersionLinux":"5","maxOSVersionLinux":"6.2",)"},
        {" platform='Win' os_min='6.1' os_max='10.0'", R"("os_max":"10.0","platform":"Win","os_min":"6.1",)"},
        {" os_min='2'", R"("os_min":"2",)"},
        {" target='AAX' minVersion='1.5' platform='PC' maxOSVersionWin='11'",
            R"("platform":"PC","maxOSVersionWin":"11","target":"AAX","minVersion":"1.5",)"},
    };
    // Flattens a condition into text so that one comparison covers all ten fields and a failure
    // prints them readably. A bound added to Requirement is not compared until it is listed here
    // as well.
    auto fields = [](const Requirement& r) {
        return std::vector<std::string>{std::to_string(r.targets), r.minVersion.toString(4), r.maxVersion.toString(4),
            std::to_string(r.platform), r.minOsVersionWin.toString(4), r.maxOsVersionWin.toString(4),
            r.minOsVersionMac.toString(4), r.maxOsVersionMac.toString(4), r.minOsVersionLinux.toString(4),
            r.maxOsVersionLinux.toString(4)};
    };
    for (const auto& c : cases) {
        Xml xml;
        Property<std::string> fromXml("BinName");
        ASSERT_TRUE(fromXml.readXml(xml.parse(std::string("<R><BinName") + c.attributes + ">a.dll</BinName></R>")));
        Property<std::string> fromJson("BinName");
        // Even a single entry is given as an array of one object here, and the read must succeed
        // also for the row whose members are numbers instead of strings.
        ASSERT_TRUE(fromJson.readJson(*productdb_test::parseJson(std::string(R"({"BinName":[{)") + c.members + R"("Value":"a.dll"}]})")));
        ASSERT_EQ(fromXml.entries.size(), 1u) << c.attributes;
        ASSERT_EQ(fromJson.entries.size(), 1u) << c.members;
        EXPECT_EQ(fromJson.entries[0].value, "a.dll") << c.members;
        // The expected side is what the XML reader made of the same condition, not a literal. Mac
        // against Mac_x64 therefore passes only if both spellings end in the same platform value.
        EXPECT_EQ(fields(fromJson.entries[0].requirement), fields(fromXml.entries[0].requirement)) << c.members;
    }
}

TEST(ProductInfoWrite, ParseUnsigned)
{
    // A lower-case 0x prefix selects hexadecimal, with digits in either case: 0x1A is 16 + 10 =
    // 26. The whole text must be consumed, so a trailing space or a lone prefix fails. 4294967295
    // is the largest 32-bit value, and one more is refused instead of wrapping. The 0 in failing
    // rows is a filler that is not compared.
    const struct {
        const char* text;
        bool parsed;
        std::uint32_t value;
    } cases[] = {{"26", true, 26}, {"0x1A", true, 26}, {"0x1a", true, 26}, {"0X1A", false, 0}, {"1A", false, 0},
        {"26 ", false, 0}, {"0x", false, 0}, {"", false, 0}, {"-1", false, 0}, {"4294967295", true, 4294967295u},
        {"4294967296", false, 0}, {"0x1G", false, 0}};
    for (const auto& c : cases) {
        std::uint32_t value = 0;
        EXPECT_EQ(parseUnsigned(c.text, value), c.parsed) << c.text;
        if (c.parsed) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ProductInfoWrite, BundlesKeepTheirMembersInBothForms)
{
    RecordingRecord bundle;
    // The inner Bundle has its own SNPID and member list, so the comparison covers nesting as well
    // as the flat members.
    ASSERT_TRUE(bundle.readXmlText(head + "<Type>bundle</Type><Members><Member>001</Member><Member>002</Member>"
                                          "<Bundle><SNPID>00A</SNPID><Members><Member>003</Member></Members></Bundle></Members>"));
    Xml xml;
    bundle.writeXml(xml.create("Product"));
    RecordingRecord fromXml;
    // Reads from reparse and not from the element that writeXml filled, and both forms are
    // compared with the Members of the one source record.
    ASSERT_TRUE(fromXml.readXml(xml.reparse()));
    EXPECT_EQ(fromXml.Members, bundle.Members);
    JSON::Object object;
    bundle.writeJson(object);
    RecordingRecord fromJson;
    ASSERT_TRUE(fromJson.readJson(*productdb_test::reparseJson(object)));
    EXPECT_EQ(fromJson.Members, bundle.Members);
    EXPECT_TRUE(fromJson.isBundle());
}

TEST(ProductInfoWrite, AProductSpecificKeyThatIsNoXmlNameIsLeftOut)
{
    RecordingRecord record;
    // An XML name may neither start with a digit nor contain a space, so "1 bad key" cannot become
    // an element. The valid key beside it shows that one bad key does not stop the rest from being
    // written.
    ASSERT_TRUE(record.readJsonText(R"("Name":"N","Type":"content","ProductSpecific":{"1 bad key":"x","good":"y"})"));
    Xml xml;
    record.writeXml(xml.create("Product"));
    EXPECT_NE(xml.text().find("<good>y</good>"), std::string::npos) << xml.text();
    EXPECT_EQ(xml.text().find("bad"), std::string::npos) << xml.text();
    EXPECT_TRUE(record.logged("Product specific key is no valid XML element name, not written: 1 bad key", 1));
}

TEST(Checksum, FieldText)
{
    RecordingRecord record;
    // The two records differ only in the order of their three-character SNPID groups, in the
    // product and in the flavour, and must give the same checksum because the groups are sorted
    // before hashing.
    ASSERT_TRUE(record.readXmlText(head + "<Type>content</Type><SNPID>00B00A</SNPID>"
                                          "<Flavour><Name>F</Name><SNPID>02A01F</SNPID></Flavour>"));
    RecordingRecord reordered;
    ASSERT_TRUE(reordered.readXmlText(head + "<Type>content</Type><SNPID>00A00B</SNPID>"
                                             "<Flavour><Name>F</Name><SNPID>01F02A</SNPID></Flavour>"));
    EXPECT_EQ(record.computeChecksum(), reordered.computeChecksum());
    // RIPEMD-160 yields 20 bytes, which makes 40 hexadecimal digits.
    EXPECT_EQ(record.computeChecksum().size(), 40u);

    // The flavour line is -1, then 1F and 2A, then 0; the resolved key is the Name.
    const std::string fieldText = std::string("0") + "0f6c2d7e-1a2b-4c3d-8e9f-001122334455" + "00a00b01f02a" + "N" + "-11F2A0" + ORVANE_PRODUCT_INFO_CHECKSUM_CONSTANT;
    // In the text above, 00a00b01f02a is the product's sorted groups followed by the flavour's, in
    // lower case. The flavour line then repeats its ids as upper-case hexadecimal numbers without
    // leading zeros, so 01F becomes 1F. Any change to the order or case of these parts changes
    // every checksum.
    EXPECT_EQ(record.computeChecksum(), ZEL::GP::digestHexOfText(fieldText, ZEL::GP::DigestRipemd160));

    record.hash = record.computeChecksum();
    EXPECT_TRUE(record.verifyChecksum());
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    for (char& c : record.hash)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    record.InternalName = "Internal";
    EXPECT_FALSE(record.verifyChecksum());
    // The message names the record by its InternalName once that is set, not by its Name N.
    EXPECT_TRUE(record.logged("Invalid checksum for Internal", 1));
    // An empty hash means there is nothing to compare with, so verification succeeds even though
    // the same record failed just before.
    record.hash.clear();
    EXPECT_TRUE(record.verifyChecksum());
}

} // namespace
