// Reading one record: the checks and messages of the record readers in both forms.
#include "productdb/families/ProductFamilyTable.h"

#include "support/RecordingRecord.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

using namespace ZEL::PX3;
using productdb_test::RecordingRecord;
using zel::commons::VersionNumber;

namespace {

// The shared identity goes in front of the other elements of an XML body. A record without it
// still reads, but it logs a complaint and sets upidInvalid, so cases about other matters carry
// it.
const char* const upid = "<UPID>0f6c2d7e-1a2b-4c3d-8e9f-001122334455</UPID>";

// A refused record shows itself by a false return from the reader. What is logged beside that
// depends on which check failed, so the XML cases state their message one by one, while the JSON
// cases share one.
TEST(ProductInfoRead, RefusesWhatIsNoRecord)
{
    const struct {
        const char* xml;
        // Null where the false return is the whole expectation; the level is then not looked at. A
        // wrong root element has a message of its own, while for a missing name or a name for
        // another platform none is asked for here.
        const char* message;
        unsigned level;
    } cases[] = {
        {"<Products><Name>A</Name></Products>", "Not a valid Product node!", 1},
        {"<Product hash=''><UPID>x</UPID></Product>", nullptr, 0}, // no Name
        {"<Product hash=''><Name platform='Mac'>A</Name></Product>", nullptr, 0},
    };
    for (const auto& c : cases) {
        RecordingRecord record;
        EXPECT_FALSE(record.readXmlText(c.xml)) << c.xml;
        // This trace line is expected for refused records too, even when the root is Products, so
        // it has to be written before any check can leave the reader.
        EXPECT_TRUE(record.logged("ProductInfo::<<", 5));
        if (c.message) {
            EXPECT_TRUE(record.logged(c.message, c.level)) << c.xml;
        }
    }
    // Item has to be the text "Product" in exactly that case. Missing, in lower case or given as a
    // number, it is refused with one and the same message, although the name beside it is good.
    const char* const json[] = {R"({"Name":"A"})", R"({"Item":"product","Name":"A"})", R"({"Item":5,"Name":"A"})"};
    for (const char* text : json) {
        RecordingRecord record;
        auto object = productdb_test::parseJson(text);
        // The parse result is dereferenced on the next line, so a text that does not parse has to
        // end the test here.
        ASSERT_TRUE(object);
        EXPECT_FALSE(record.readJson(*object)) << text;
        EXPECT_TRUE(record.logged("Not a valid Product object!", 1)) << text;
    }
    // A name given as a list is searched for an entry that fits the platform. With a Mac entry
    // alone nothing is left, and the record is refused just like one without a name.
    RecordingRecord noMatch;
    EXPECT_FALSE(noMatch.readJsonText(R"("Name":[{"platform":"Mac","Value":"A"}])"));
}

// Covers how repeated elements, packed product numbers and the identity end up in the fields, and
// which gaps are tolerated. Neither an empty SNPID nor a missing or malformed UPID refuses the
// record.
TEST(ProductInfoRead, TakesNumbersNamesAndPictures)
{
    RecordingRecord record;
    // The SNPID text is cut into groups of three digits: "0010020x" gives 001 and 002. The third
    // Name is for the Mac and does not count, so "Second" is the last admitted one.
    ASSERT_TRUE(record.readXmlText(std::string(upid) + "<Name>First</Name><Name>Second</Name><Name platform='Mac'>Mac</Name>"
                                                       "<SNPID>0010020x</SNPID><Type>Content</Type>"
                                                       "<Icon>first.png</Icon><Icon>second.png</Icon><RegKey>K</RegKey>"));
    EXPECT_EQ(record.Name, "Second");
    // No InternalName was given, so it takes over the final Name, not the first one met.
    EXPECT_EQ(record.InternalName, "Second");
    EXPECT_EQ(record.SNPIDs, (std::set<std::uint32_t>{1, 2})); // "0x" is left over
    // Pictures go the other way from names: the first admitted one is kept and the second Icon
    // does not replace it.
    EXPECT_EQ(record.Icon.text(), "first.png");
    // Written back as text, each number is padded to three digits again, so 1 and 2 become
    // "001002" without the unusable rest of the input.
    EXPECT_EQ(record.pidsText(), "001002");
    EXPECT_FALSE(record.upidInvalid);

    RecordingRecord empty;
    ASSERT_TRUE(empty.readXmlText("<Name>A</Name><SNPID></SNPID><Type>content</Type>"));
    EXPECT_TRUE(empty.SNPIDs.empty());
    EXPECT_TRUE(empty.upidInvalid);
    EXPECT_TRUE(empty.logged("Invalid or no UPID found in product info", 1));
    // A record without product numbers gives 0 here, while the one holding 1 and 2 gives 1, the
    // smallest of its set.
    EXPECT_EQ(productIdOf(empty).snpid, 0u);
    EXPECT_EQ(productIdOf(record).snpid, 1u);

    RecordingRecord badUpid;
    // Text that is no UPID is treated like a missing one: the field stays null and the flag is
    // set, but reading succeeds. Callers therefore have to look at upidInvalid, not at the return
    // value.
    ASSERT_TRUE(badUpid.readJsonText(R"("Name":"A","Type":"content","UPID":"not-a-upid")"));
    EXPECT_TRUE(badUpid.UPID.isNull());
    EXPECT_TRUE(badUpid.upidInvalid);
}

// Each member a JSON record may carry, alone beside the few every record has, must arrive in its
// field: the reader asks each part reader only when the object's index of names holds its member,
// and a part reader asked under another member's name would drop its member without a word.
TEST(ProductInfoRead, EveryJsonMemberReachesItsField)
{
    // PoweredBy is declared by name in the last row and has to resolve to a number, so the name
    // must be in the shared family table before the loop reads any record. The number 4343 belongs
    // to this name alone in these tests.
    productFamilyTable().add(4343, "IndexEngine");
    using Check = bool (*)(const ProductInfo&);
    // Lambdas without captures convert to the plain function pointer type Check, which is what
    // lets them stand in a constant table. Each looks at what its own row declares, so a failure
    // points to one member.
    const struct {
        const char* type;
        const char* member;
        Check check;
    } cases[] = {
        {"app", R"("Version":3)", [](const ProductInfo& r) { return r.version == 3; }},
        {"app", R"("hash":"abc")", [](const ProductInfo& r) { return r.hash == "abc"; }},
        {"app", R"("ShopLink":"https://shop.invalid")", [](const ProductInfo& r) { return r.ShopLink == "https://shop.invalid"; }},
        {"app", R"("Value":7)", [](const ProductInfo& r) { return r.Value == 7; }},
        {"app", R"("ScanMode":"User")", [](const ProductInfo& r) { return r.ScanMode == 1; }},
        {"app", R"("SNPID":"001")", [](const ProductInfo& r) { return r.SNPIDs.count(1) == 1; }},
        {"app", R"("BinName":"a.exe")", [](const ProductInfo& r) { return r.BinName.entries.size() == 1; }},
        {"app", R"("Logo":"l.png")", [](const ProductInfo& r) { return r.Logo.text() == "l.png"; }},
        {"app", R"("InternalName":"Inner")", [](const ProductInfo& r) { return r.InternalName == "Inner"; }},
        {"app", R"("ProductFamily":{"Name":"Fam","Version":2})", [](const ProductInfo& r) { return r.ProductFamily.Name == "Fam"; }},
        {"app", R"("Company":"C")", [](const ProductInfo& r) { return r.Company == "C"; }},
        {"app", R"("Vendor":"V")", [](const ProductInfo& r) { return r.Vendor == "V"; }},
        {"app", R"("Icon":"i.png")", [](const ProductInfo& r) { return r.Icon.text() == "i.png"; }},
        {"app", R"("Header":"h.png")", [](const ProductInfo& r) { return r.Header.text() == "h.png"; }},
        {"app", R"("RegKey":"Key")", [](const ProductInfo& r) { return r.RegKey.resolvedValue == "Key"; }},
        {"app", R"("HostMode":"both")", [](const ProductInfo& r) { return r.HostMode == 3; }},
        {"app", R"("InternalName":"IndexApp","AuthAppID":4242,"FileExtension":"idx")",
            [](const ProductInfo& r) { return r.AuthAppID == 4242 && r.FileExtension == "idx"; }},
        {"plugin", R"("BinName":"p.dll","PluginIDs":[{"id":5}])", [](const ProductInfo& r) { return r.getPluginID(0) == 5; }},
        {"app", R"("Flavours":[{"Name":"F","SNPID":"002"}])", [](const ProductInfo& r) { return r.Flavours.size() == 1; }},
        {"app", R"("ProductSpecific":{"K":"v"})", [](const ProductInfo& r) { return r.ProductSpecific.count("K") == 1; }},
        {"bundle", R"("Members":["X"],"BundleValue":9)", [](const ProductInfo& r) { return !r.Members.empty() && r.Value == 9; }},
        {"content", R"("Website":"https://web.invalid")", [](const ProductInfo& r) { return r.Website == "https://web.invalid"; }},
        {"content", R"("ZPLEnabled":{"value":false})", [](const ProductInfo& r) { return !r.ZPLEnabled.flag; }},
        {"content", R"("Relevance":[{"Application":[{"value":5}]}])", [](const ProductInfo& r) { return r.PoweredBy == 5; }},
        {"content", R"("PoweredBy":"IndexEngine","Visibility":1)",
            [](const ProductInfo& r) { return r.PoweredBy == 4343 && !r.Relevance.empty(); }},
    };
    for (const auto& c : cases) {
        RecordingRecord record;
        // The row's member is appended after name, identity and type, for example
        // "Type":"app","Version":3. Application rows mostly lack a binary name and an AuthAppID;
        // that gives notices but does not refuse the record, so the read can be asserted for each
        // row.
        ASSERT_TRUE(record.readJsonText(std::string(R"("Name":"N","UPID":"0f6c2d7e-1a2b-4c3d-8e9f-001122334455","Type":")") + c.type + "\"," + c.member))
            << c.member;
        EXPECT_TRUE(c.check(record)) << c.member;
    }
}

// The same for each element of an XML record, beside its name, identity and type.
TEST(ProductInfoRead, EveryXmlElementReachesItsField)
{
    // A name and number different from those of the JSON test, because the table is shared by the
    // tests of the process. An entry left by the other test thus cannot make the PoweredBy row
    // pass.
    productFamilyTable().add(4344, "IndexXmlEngine");
    using Check = bool (*)(const ProductInfo&);
    // The rows use the type under which the element is read: plug-in ids need a plug-in, members a
    // bundle, and website, relevance and visibility stand under content. Moving a row to another
    // type can make its element go unread; content, for one, takes no PluginID.
    const struct {
        const char* type;
        const char* element;
        Check check;
    } cases[] = {
        {"app", "<ShopLink>https://shop.invalid</ShopLink>", [](const ProductInfo& r) { return r.ShopLink == "https://shop.invalid"; }},
        {"app", "<Value>7</Value>", [](const ProductInfo& r) { return r.Value == 7; }},
        {"app", "<ScanMode>system</ScanMode>", [](const ProductInfo& r) { return r.ScanMode == 2; }},
        {"app", "<SNPID>001</SNPID>", [](const ProductInfo& r) { return r.SNPIDs.count(1) == 1; }},
        {"app", "<BinName>a.exe</BinName>", [](const ProductInfo& r) { return r.BinName.entries.size() == 1; }},
        {"app", "<Logo>l.png</Logo>", [](const ProductInfo& r) { return r.Logo.text() == "l.png"; }},
        {"app", "<InternalName>Inner</InternalName>", [](const ProductInfo& r) { return r.InternalName == "Inner"; }},
        {"app", "<ProductFamily><Name>Fam</Name><Version>2</Version></ProductFamily>",
            [](const ProductInfo& r) { return r.ProductFamily.Name == "Fam"; }},
        {"app", "<Company>C</Company>", [](const ProductInfo& r) { return r.Company == "C"; }},
        {"app", "<Vendor>V</Vendor>", [](const ProductInfo& r) { return r.Vendor == "V"; }},
        {"app", "<Icon>i.png</Icon>", [](const ProductInfo& r) { return r.Icon.text() == "i.png"; }},
        {"app", "<Header>h.png</Header>", [](const ProductInfo& r) { return r.Header.text() == "h.png"; }},
        {"app", "<RegKey>Key</RegKey>", [](const ProductInfo& r) { return r.RegKey.resolvedValue == "Key"; }},
        {"app", "<HostMode>engine</HostMode>", [](const ProductInfo& r) { return r.HostMode == 2; }},
        {"app", "<InternalName>IndexXmlApp</InternalName><AuthAppID>4245</AuthAppID><FileExtension>idx</FileExtension>",
            [](const ProductInfo& r) { return r.AuthAppID == 4245 && r.FileExtension == "idx"; }},
        {"plugin", "<BinName>p.dll</BinName><PluginID>5</PluginID>", [](const ProductInfo& r) { return r.getPluginID(0) == 5; }},
        {"app", "<Flavour><Name>F</Name><SNPID>002</SNPID></Flavour>", [](const ProductInfo& r) { return r.Flavours.size() == 1; }},
        {"app", "<ProductSpecific><K>v</K></ProductSpecific>", [](const ProductInfo& r) { return r.ProductSpecific.count("K") == 1; }},
        {"app", "<Supersession><UPID>1f6c2d7e-1a2b-4c3d-8e9f-001122334455</UPID></Supersession>",
            [](const ProductInfo& r) { return r.supersessions().size() == 1; }},
        {"bundle", "<Members><Member>X</Member></Members><BundleValue>9</BundleValue>",
            [](const ProductInfo& r) { return !r.Members.empty() && r.Value == 9; }},
        {"content", "<Website>https://web.invalid</Website>", [](const ProductInfo& r) { return r.Website == "https://web.invalid"; }},
        {"content", "<ZPLEnabled>false</ZPLEnabled>", [](const ProductInfo& r) { return !r.ZPLEnabled.flag; }},
        {"content", "<Relevance><Application>5</Application></Relevance>", [](const ProductInfo& r) { return r.PoweredBy == 5; }},
        {"content", "<PoweredBy>IndexXmlEngine</PoweredBy><Visibility>1</Visibility>",
            [](const ProductInfo& r) { return r.PoweredBy == 4344 && !r.Relevance.empty(); }},
    };
    for (const auto& c : cases) {
        RecordingRecord record;
        // The type always stands before the element under test. ASSERT ends the whole test at the
        // first record that does not read, whereas a wrong field below lets the remaining rows
        // run.
        ASSERT_TRUE(record.readXmlText(std::string(upid) + "<Name>N</Name><Type>" + c.type + "</Type>" + c.element)) << c.element;
        EXPECT_TRUE(c.check(record)) << c.element;
    }
}

// Elements of one name that come more than once, with other elements between them: the readers
// find the first from the record's index of children and must still see every later one, take the
// last admitted single value, the first admitted picture and every entry of a list.
TEST(ProductInfoRead, RepeatedXmlElementsAreAllSeen)
{
    using Check = bool (*)(const ProductInfo&);
    // The Vendor or Website between the repeats matters: a reader that stopped at the first
    // sibling of another name would miss the later one. Company A, Vendor, Company B must give B,
    // but A when the second Company is for the Mac. ZPLEnabled departs from the rule that the last
    // value wins: false followed by true stays false.
    const struct {
        const char* type;
        const char* elements;
        Check check;
    } cases[] = {
        {"app", "<Company>A</Company><Vendor>V</Vendor><Company>B</Company>", [](const ProductInfo& r) { return r.Company == "B"; }},
        {"app", "<Company>A</Company><Vendor>V</Vendor><Company platform='Mac'>B</Company>",
            [](const ProductInfo& r) { return r.Company == "A"; }},
        {"app", "<Company platform='Mac'>A</Company><Vendor>V</Vendor>", [](const ProductInfo& r) { return r.Company.empty(); }},
        {"app", "<Value>1</Value><Vendor>V</Vendor><Value>7</Value>", [](const ProductInfo& r) { return r.Value == 7; }},
        {"app", "<Icon platform='Mac'>m.png</Icon><Vendor>V</Vendor><Icon>p.png</Icon><Icon>q.png</Icon>",
            [](const ProductInfo& r) { return r.Icon.text() == "p.png"; }},
        {"app", "<Icon platform='Mac'>m.png</Icon><Vendor>V</Vendor>", [](const ProductInfo& r) { return r.Icon.text().empty(); }},
        {"app", "<BinName>a</BinName><Vendor>V</Vendor><BinName target='VST'>b</BinName>",
            [](const ProductInfo& r) { return r.BinName.entries.size() == 2 && r.BinName.entries[1].value == "b"; }},
        {"app", "<RegKey>K1</RegKey><Vendor>V</Vendor><RegKey>K2</RegKey>", [](const ProductInfo& r) { return r.RegKey.resolvedValue == "K2"; }},
        {"app", "<ProductFamily><Name>FamA</Name></ProductFamily><Vendor>V</Vendor><ProductFamily><Name>FamB</Name></ProductFamily>",
            [](const ProductInfo& r) { return r.ProductFamily.Name == "FamB"; }},
        {"app", "<Flavour><Name>F</Name><SNPID>002</SNPID></Flavour><Vendor>V</Vendor><Flavour><Name>G</Name><SNPID>003</SNPID></Flavour>",
            [](const ProductInfo& r) { return r.Flavours.size() == 2 && r.Flavours.back().Name == "G"; }},
        {"app", "<InternalName>IndexRepeatApp</InternalName><AuthAppID>4300</AuthAppID><Vendor>V</Vendor><AuthAppID>4301</AuthAppID>",
            [](const ProductInfo& r) { return r.AuthAppID == 4301; }},
        {"app", "<InternalName>IndexRepeatLibraries</InternalName><AuthAppID>4302</AuthAppID>"
                "<FactoryLibrary maxVersion='1.9'><Name>L1</Name><Directory mode='subdir'>D</Directory></FactoryLibrary><Vendor>V</Vendor>"
                "<FactoryLibrary minVersion='2.0'><Name>L2</Name><Directory mode='subdir'>D</Directory></FactoryLibrary>",
            [](const ProductInfo& r) { return r.factoryLibraries().size() == 2; }},
        {"content", "<PoweredBy>5</PoweredBy><Visibility>1</Visibility><Website>w</Website><Visibility maxVersion='2'>3</Visibility>",
            [](const ProductInfo& r) { return r.Visibility.entries.size() == 2; }},
        {"content", "<ZPLEnabled>false</ZPLEnabled><Website>w</Website><ZPLEnabled>true</ZPLEnabled>",
            [](const ProductInfo& r) { return !r.ZPLEnabled.flag; }},
    };
    for (const auto& c : cases) {
        RecordingRecord record;
        ASSERT_TRUE(record.readXmlText(std::string(upid) + "<Name>N</Name><Type>" + c.type + "</Type>" + c.elements)) << c.elements;
        EXPECT_TRUE(c.check(record)) << c.elements;
    }
}

// The type name is compared without regard to case. An unknown name and a missing element both
// give type 0 with the same complaint, and neither refuses the record.
TEST(ProductInfoRead, TypeNames)
{
    const struct {
        const char* type; // none: no Type element
        std::uint32_t number;
        bool typeWarning;
    } cases[] = {
        {"PLUGIN", 8, false},
        {"plugin", 8, false},
        {"3rdparty", 4, false},
        {"Bundle", 32, false},
        {"foo", 0, true},
        {nullptr, 0, true},
    };
    for (const auto& c : cases) {
        RecordingRecord record;
        const std::string type = c.type ? std::string("<Type>") + c.type + "</Type>" : "";
        // BinName and RegKey are given in each row, so that a plug-in does not lack its binary and
        // no key has to be made up from the name. The bundle row has no members and still reads.
        ASSERT_TRUE(record.readXmlText(std::string(upid) + "<Name>N</Name><BinName>n.dll</BinName><RegKey>K</RegKey>" + type));
        EXPECT_EQ(record.Type, c.number) << type;
        // Notices and log lines are two separate channels with their own levels, 1 and 2 for this
        // text. Comparing with the flag also proves that the text is absent when the type is
        // known.
        EXPECT_EQ(record.notified("N- no <Type> tag in product info.", 1), c.typeWarning) << type;
        EXPECT_EQ(record.logged("N- no <Type> tag in product info.", 2), c.typeWarning) << type;
    }
    RecordingRecord bundle;
    // Members without a Type make the record a bundle by themselves. The type becomes 32 as if it
    // had been declared, the discovery is logged at level 7, and the complaint about the missing
    // type is not sent as a notice.
    ASSERT_TRUE(bundle.readXmlText(std::string(upid) + "<Name>B</Name><Members><Member>001</Member></Members>"));
    EXPECT_EQ(bundle.Type, 32u);
    EXPECT_TRUE(bundle.isBundle());
    EXPECT_TRUE(bundle.logged("Detected bundle member declaration for product of undefined type", 7));
    EXPECT_TRUE(bundle.notices.empty());

    RecordingRecord emptyBundle;
    // The reverse case: a declared bundle without members is reported but kept.
    ASSERT_TRUE(emptyBundle.readXmlText(std::string(upid) + "<Name>B</Name><Type>bundle</Type>"));
    EXPECT_TRUE(emptyBundle.notified("B- no bundle members defined for bundle product", 1));
}

// Covers where an application's number comes from: its own AuthAppID within the permitted range,
// or the family table filled by records read earlier. Reading an application therefore changes
// shared state that later records depend on.
TEST(ProductInfoRead, ApplicationIdentity)
{
    // The range runs from 1 to 2147483648, which is 2 to the power of 31, both ends included. A
    // number outside it, 0 among them, refuses the whole record, unlike a missing element, which
    // leaves the field at 0.
    const struct {
        const char* authAppId; // none: no element
        bool read;
        std::uint32_t number;
    } cases[] = {
        {"2147483648", true, 2147483648u},
        {"1", true, 1},
        {"0", false, 0},
        {"2147483649", false, 0},
    };
    for (const auto& c : cases) {
        RecordingRecord record;
        const bool read = record.readXmlText(std::string(upid) + "<Name>App X</Name><Type>app</Type><BinName>x.exe</BinName>"
                                                                 "<FileExtension>.x</FileExtension><AuthAppID>"
            + c.authAppId + "</AuthAppID>");
        EXPECT_EQ(read, c.read) << c.authAppId;
        // The number is compared for accepted records alone; what a refused record holds in its
        // fields is not specified here.
        if (read) {
            EXPECT_EQ(record.AuthAppID, c.number);
        }
        EXPECT_EQ(record.notified("App X - invalid AuthAppID specified for application", 2), !c.read) << c.authAppId;
    }

    // Registered under the family name; a later record of that family without AuthAppID finds it.
    RecordingRecord host;
    // This record must be read first, as it puts 7001 into the table under its family.
    ASSERT_TRUE(host.readJsonText(R"("Name":"H","Type":"app","BinName":"h.exe","AuthAppID":7001,)"
                                  R"("ProductFamily":{"Name":"Zeta Host 2","Version":1},"FileExtension":".zh")"));
    // The table's key is the family name in lower case without blanks and without the number at
    // its end: "Zeta Host 2" is found as "zetahost". That is how "Zeta Host" of another version
    // meets the same entry below.
    EXPECT_EQ(productFamilyTable().numberOf("zetahost"), 7001u);
    RecordingRecord sameFamily;
    ASSERT_TRUE(sameFamily.readJsonText(R"("Name":"H2","Type":"plugin","BinName":"h.dll",)"
                                        R"("ProductFamily":{"Name":"Zeta Host","Version":2})"));
    // The plug-in declares no AuthAppID and inherits 7001 through its family. Having a number, it
    // is then held to the rules for applications, hence the complaint about the missing file
    // extension.
    EXPECT_EQ(sameFamily.AuthAppID, 7001u);
    EXPECT_TRUE(sameFamily.notified("H2 - no file extension specified for application", 1));

    RecordingRecord unknown;
    // The name must be one that no other test registers, otherwise the table would supply a number
    // and the file extension would be read after all.
    ASSERT_TRUE(unknown.readXmlText(std::string(upid) + "<Name>Nobody Known</Name><Type>app</Type><FileExtension>.n</FileExtension>"));
    EXPECT_EQ(unknown.AuthAppID, 0u);
    EXPECT_EQ(unknown.FileExtension, ""); // not read without an AuthAppID
    // The same text goes out as a notice of level 2 and as a log line of level 1. The levels of
    // the two channels are independent, so one cannot be derived from the other.
    EXPECT_TRUE(unknown.notified("No binary name defined for application Nobody Known", 2));
    EXPECT_TRUE(unknown.logged("No binary name defined for application Nobody Known", 1));
}

// Covers which of several keys is settled on while reading. Keys for another platform drop out,
// and a utility left without a usable key gets its own name as key, with a log line saying so.
TEST(ProductInfoRead, RegistryKeyResolution)
{
    // The driver row shows that the fallback to the name depends on the type: it has no key, gets
    // none and logs nothing. In the minVersion row the declared K1 is passed over, and "N" is used
    // as if no key had been given.
    const struct {
        const char* body;
        bool resolved;
        const char* value;
        bool fallbackMessage;
    } cases[] = {
        {"<Type>driver</Type>", false, "", false},
        {"<Type>utility</Type>", true, "N", true},
        {"<Type>utility</Type><RegKey>K1</RegKey><RegKey>K2</RegKey>", true, "K2", false}, // equal weight: the later
        {"<Type>utility</Type><RegKey target='VST'>K1</RegKey><RegKey>K2</RegKey>", true, "K2", false},
        {"<Type>utility</Type><RegKey minVersion='2.0'>K1</RegKey>", true, "N", true}, // never resolves at read time
        {"<Type>utility</Type><RegKey>K0</RegKey><RegKey platform='PC'>KPC</RegKey>", true, "KPC", false},
        {"<Type>utility</Type><RegKey platform='Mac'>KM</RegKey><RegKey>K</RegKey>", true, "K", false},
    };
    for (const auto& c : cases) {
        RecordingRecord record;
        ASSERT_TRUE(record.readXmlText(std::string(upid) + "<Name>N</Name>" + c.body)) << c.body;
        // The flag is needed beside the value: for the driver the value is an empty text, which by
        // itself would not tell an unresolved key from one resolved to nothing.
        EXPECT_EQ(record.RegKey.hasResolvedValue, c.resolved) << c.body;
        EXPECT_EQ(record.RegKey.resolvedValue, c.value) << c.body;
        EXPECT_EQ(record.logged("No RegKey given for product N", 2), c.fallbackMessage) << c.body;
    }
}

// A content record may state its applications in the newer Relevance or in the older Visibility,
// and the reader fills in the missing one. When both are present, Relevance decides.
TEST(ProductInfoRead, VisibilityAndRelevanceDeriveEachOther)
{
    RecordingRecord modern;
    // The declared Visibility of 1 gives way to a value worked out from the three applications:
    // one entry of 7, which also takes over the minimum version 2.0 of the Relevance. PoweredBy
    // becomes 7, the application marked as native, which is also the first in the list.
    ASSERT_TRUE(modern.readXmlText(std::string(upid) + "<Name>C</Name><Type>content</Type><Relevance minVersion='2.0'>"
                                                       "<Application nativeContent='TRUE'>7</Application><Application>5</Application>"
                                                       "<Application>10</Application></Relevance><Visibility>1</Visibility>"));
    // ASSERT, because the lines below index the first entry, which would be undefined on an empty
    // list.
    ASSERT_EQ(modern.Visibility.entries.size(), 1u);
    EXPECT_EQ(modern.Visibility.entries[0].value, 7u);
    EXPECT_EQ(modern.Visibility.entries[0].requirement.targets, 1u);
    EXPECT_EQ(modern.Visibility.entries[0].requirement.minVersion, VersionNumber::fromString("2.0"));
    EXPECT_EQ(modern.PoweredBy, 7u);
    EXPECT_EQ(modern.getPoweredBy(), 7u);

    // A value need not lead to any application: 4 gives none, 3 gives two. In the last row an
    // upper-case prefix, hexadecimal digits without prefix and a trailing blank are all rejected.
    // Had one been taken as 26, the count would be 1, as it is for 0x1A.
    const struct {
        const char* visibility;
        std::size_t applications;
    } cases[] = {{"<Visibility>4</Visibility>", 0}, {"<Visibility>3</Visibility>", 2}, {"<Visibility>0x1A</Visibility>", 1},
        {"<Visibility>0X1A</Visibility><Visibility>1A</Visibility><Visibility>26 </Visibility>", 0}};
    for (const auto& c : cases) {
        RecordingRecord old;
        ASSERT_TRUE(old.readXmlText(std::string(upid) + "<Name>C</Name><Type>content</Type><PoweredBy>emberkeys</PoweredBy>" + c.visibility));
        EXPECT_EQ(old.PoweredBy, 5u) << c.visibility;
        EXPECT_EQ(old.Relevance.applicationsFor({}).size(), c.applications) << c.visibility;
    }
    RecordingRecord hex;
    // The version bounds contradict each other on purpose. The derived Relevance takes its range
    // from the Visibility's condition, so both of its bounds come out as 2, and the value is still
    // read as 26.
    ASSERT_TRUE(hex.readXmlText(std::string(upid) + "<Name>C</Name><Type>content</Type><Visibility minVersion='3' maxVersion='2'>0x1A</Visibility>"));
    ASSERT_EQ(hex.Visibility.entries.size(), 1u);
    EXPECT_EQ(hex.Visibility.entries[0].value, 26u);
    // The condition's own fix-up already made the bounds agree (the one set last wins).
    EXPECT_EQ(hex.Relevance.entries().begin()->first.min, VersionNumber::fromString("2"));
    EXPECT_EQ(hex.Relevance.entries().begin()->first.max, VersionNumber::fromString("2"));

    // A plug-in answers no PoweredBy whatever it declares.
    RecordingRecord plugin;
    // The element is the same one that gives content the number 5. The getter answers by product
    // type, so code that needs the number should ask it and not the field.
    ASSERT_TRUE(plugin.readXmlText(std::string(upid) + "<Name>P</Name><Type>plugin</Type><BinName>p.dll</BinName><PoweredBy>emberkeys</PoweredBy>"));
    EXPECT_EQ(plugin.getPoweredBy(), 0u);
}

// PoweredBy may be plain text, an element with engine and version, or a JSON list by platform. All
// of them are resolved through the engine's family name.
TEST(ProductInfoRead, PoweredByForms)
{
    RecordingRecord engine;
    ASSERT_TRUE(engine.readXmlText(std::string(upid) + "<Name>C</Name><Type>content</Type><PoweredBy><Engine>Ember Keys 2</Engine>"
                                                       "<Version>1.2.3</Version></PoweredBy>"));
    // The 2 at the end of the engine's name is dropped before the lookup, so "Ember Keys 2" and
    // "emberkeys" are both 5. The version comes from the Version element alone.
    EXPECT_EQ(engine.PoweredBy, 5u);
    EXPECT_EQ(engine.PoweredByVersion, VersionNumber::fromString("1.2.3"));

    RecordingRecord withRelevance;
    ASSERT_TRUE(withRelevance.readXmlText(std::string(upid) + "<Name>C</Name><Type>content</Type><PoweredBy>emberkeys</PoweredBy>"
                                                              "<Relevance><Application>driftwave</Application></Relevance>"));
    EXPECT_EQ(withRelevance.PoweredBy, 4u); // the first application, not the PoweredBy element

    RecordingRecord json;
    // The two list entries resolve to different numbers, driftwave to 4 and emberkeys to 5, so the
    // result shows that the Mac entry was skipped and not merely overwritten by luck of order.
    ASSERT_TRUE(json.readJsonText(R"("Name":"C","Type":"content","PoweredBy":[{"platform":"Mac","Value":"driftwave"},{"Value":"emberkeys"}])"));
    EXPECT_EQ(json.PoweredBy, 5u);
}

// Product numbers of a flavour are added to those of the record, even when the record did not list
// them. Such a number is reported but does not refuse the record.
TEST(ProductInfoRead, FlavourNumbersJoinTheRecord)
{
    RecordingRecord record;
    // The flavour's text splits into 2 and 1. The record itself lists 1, so the complaint is about
    // 2 alone, and the joined set is 1 and 2.
    ASSERT_TRUE(record.readXmlText(std::string(upid) + "<Name>N</Name><Type>content</Type><SNPID>001</SNPID>"
                                                       "<Flavour><Name>F</Name><SNPID>002001</SNPID></Flavour>"));
    EXPECT_EQ(record.SNPIDs, (std::set<std::uint32_t>{1, 2}));
    EXPECT_TRUE(record.notified("N - Sanity check failed: Flavour PID not in parent PID list: 2", 2));
    EXPECT_TRUE(record.logged("N - Sanity check failed: Flavour PID not in parent PID list: 2", 1));
    EXPECT_FALSE(record.notified("N - Sanity check failed: Flavour PID not in parent PID list: 1", 2));
    // Number 1 belongs to a flavour that declares no value, which gives -1. A number the record
    // does not hold gives 0, as does one held by the record alone, so 0 does not prove that a
    // number is known.
    EXPECT_EQ(record.valueOfPid(1), -1);
    EXPECT_EQ(record.valueOfPid(0), 0);
    EXPECT_EQ(record.highestPidValue(), -1);
    // The result points into the record's own list of flavours and is compared by address. It is
    // no copy, so it lasts no longer than that list entry.
    EXPECT_EQ(record.flavourOfPid(2), &record.Flavours.front());
    // Flavours point back to the record that holds them; copying and assigning a record have to
    // keep this true.
    EXPECT_EQ(record.Flavours.front().parent, &record);

    RecordingRecord own;
    ASSERT_TRUE(own.readXmlText(std::string(upid) + "<Name>N</Name><Type>content</Type><SNPID>001</SNPID>"));
    EXPECT_EQ(own.valueOfPid(1), 0); // held only by the record itself
    // For a number that no flavour claims the record answers with itself, so a null result means
    // the number is unknown altogether.
    EXPECT_EQ(own.flavourOfPid(1), &own);
    EXPECT_EQ(own.flavourOfPid(9), nullptr);
}

// Reading the specific values must neither end early nor swallow what follows them: an empty first
// element still has to leave the Relevance behind it readable.
TEST(ProductInfoRead, ProductSpecificValuesAndTheElementsAfterThem)
{
    RecordingRecord record;
    ASSERT_TRUE(record.readXmlText(std::string(upid) + "<Name>N</Name><Type>content</Type><ProductSpecific/>"
                                                       "<ProductSpecific><Ignored>x</Ignored></ProductSpecific>"
                                                       "<Relevance><Application>5</Application></Relevance>"));
    EXPECT_TRUE(record.ProductSpecific.empty()); // the first element only, and it is empty
    EXPECT_EQ(record.PoweredBy, 5u);

    RecordingRecord values;
    // A is declared a number but has no text, so it is logged and left out. C has no type, so its
    // empty text is a valid value and is stored. B comes twice, and the later plain text replaces
    // whatever the first gave.
    ASSERT_TRUE(values.readXmlText(std::string(upid) + "<Name>N</Name><Type>content</Type><ProductSpecific><A type='Number'/><B type='Number'>12ab</B>"
                                                       "<C/><B>later</B></ProductSpecific>"));
    EXPECT_TRUE(values.logged("Could not read product specific tag!", 2));
    EXPECT_EQ(values.ProductSpecific.count("A"), 0u);
    EXPECT_EQ(values.ProductSpecific.at("B"), ProductSpecificValue::fromText("later")); // a later value replaces
    EXPECT_EQ(values.ProductSpecific.at("C"), ProductSpecificValue::fromText(""));

    RecordingRecord json;
    // Numbers lose their fraction, 4.5 becoming 4, and texts are kept. The boolean is neither, so
    // it is dropped and two of the three members remain.
    ASSERT_TRUE(json.readJsonText(R"("Name":"N","Type":"content","ProductSpecific":{"n":4.5,"s":"t","b":true})"));
    EXPECT_EQ(json.ProductSpecific.size(), 2u);
    EXPECT_EQ(json.ProductSpecific.at("n"), ProductSpecificValue::fromNumber(4));
}

// A plug-in has one id as an instrument, asked for with 0, and one as an effect, asked for with 1.
// The first usable id of each kind is kept, and 0 means there is none.
TEST(ProductInfoRead, PluginIds)
{
    // The whole text has to be a number: "11 " is skipped and 12 takes its place, while "11a"
    // leaves nothing. Hexadecimal needs digits after its prefix, so 0x1F gives 31 and a bare 0x is
    // ignored. An fx of "yes" does not make an effect, so 5 counts as an instrument.
    const struct {
        const char* xml;
        std::uint32_t instrument;
        std::uint32_t effect;
    } cases[] = {
        {"<PluginID>11</PluginID><PluginID>12</PluginID>", 11, 0},
        {"<PluginID>11 </PluginID><PluginID>12</PluginID>", 12, 0},
        {"<PluginID>11a</PluginID>", 0, 0},
        {"<PluginID fx='TRUE'>0x1F</PluginID><PluginID>0x</PluginID>", 0, 31},
        {"<PluginID fx='yes'>5</PluginID>", 5, 0},
    };
    for (const auto& c : cases) {
        RecordingRecord record;
        ASSERT_TRUE(record.readXmlText(std::string(upid) + "<Name>N</Name><Type>plugin</Type><BinName>n.dll</BinName>" + c.xml));
        EXPECT_EQ(record.getPluginID(0), c.instrument) << c.xml;
        EXPECT_EQ(record.getPluginID(1), c.effect) << c.xml;
    }
    RecordingRecord json;
    // An id given as text and an entry that is no object are passed over. For the effect 9.9 is
    // cut to 9 and comes before 10. In the last entry fx is the text "true" and not a boolean, so
    // its 4 becomes the instrument id.
    ASSERT_TRUE(json.readJsonText(R"("Name":"N","Type":"plugin","BinName":"n.dll",)"
                                  R"("PluginIDs":[{"id":"3"},5,{"fx":true,"id":9.9},{"fx":true,"id":10},{"fx":"true","id":4}])"));
    EXPECT_EQ(json.getPluginID(1), 9u);
    EXPECT_EQ(json.getPluginID(0), 4u);
    RecordingRecord content; // content reads no plug-in ids
    ASSERT_TRUE(content.readXmlText(std::string(upid) + "<Name>N</Name><Type>content</Type><PluginID>4</PluginID>"));
    EXPECT_TRUE(content.PluginIDs.empty());
}

TEST(ProductInfoRead, ZPLEnabledOfContent)
{
    RecordingRecord record;
    // The bounds contradict each other here as well, and the flag must still arrive. Version 2.5
    // lies between them and gets the plain flag as its answer.
    ASSERT_TRUE(record.readXmlText(std::string(upid) + "<Name>N</Name><Type>content</Type>"
                                                       "<ZPLEnabled minVersion='3' maxVersion='2'>false</ZPLEnabled>"));
    EXPECT_FALSE(record.ZPLEnabled.flag);
    EXPECT_FALSE(record.ZPLEnabled.isEnabledFor(VersionNumber::fromString("2.5"))); // open range: the flag for all
    RecordingRecord json;
    // In JSON the minimum version may be a bare number instead of text; the value beside it is
    // read all the same.
    ASSERT_TRUE(json.readJsonText(R"("Name":"N","Type":"content","ZPLEnabled":{"value":false,"minVersion":2})"));
    EXPECT_FALSE(json.ZPLEnabled.flag);
}

// The timestamp is checked strictly but is not essential: a malformed or missing one is logged at
// level 2, leaves the field unset and does not refuse the record.
TEST(ProductInfoRead, Timestamps)
{
    // Months may be names or numbers, the separator a dash or a slash, and leading zeros may be
    // missing. Dates must exist in the calendar: 29 February is good in 2024 but not in 2025. The
    // hour ends at 23, a time of day is required, and 1399 lies before the first year, 1400, that
    // the date library can hold.
    const struct {
        const char* timestamp; // none: no member
        const char* expected; // none: not read
        const char* message;
    } cases[] = {
        {"2026-Mar-04 10:11:12", "2026-Mar-04 10:11:12", nullptr},
        {"2026-03-04 10:11:12.5", "2026-Mar-04 10:11:12.500000", nullptr},
        {"2026-13-04 10:11:12", nullptr, "Invalid timestamp in json declaration!"},
        {"2026-03-04", nullptr, "Invalid timestamp in json declaration!"},
        {"yesterday noon", nullptr, "Invalid timestamp in json declaration!"},
        {"2024-Feb-29 23:59:59", "2024-Feb-29 23:59:59", nullptr},
        {"2024-12-31 00:00:00", "2024-Dec-31 00:00:00", nullptr},
        {"2026-1-4 1:2:3", "2026-Jan-04 01:02:03", nullptr},
        {"2026/03/04 10:11:12", "2026-Mar-04 10:11:12", nullptr},
        {"2025-Feb-29 10:11:12", nullptr, "Invalid timestamp in json declaration!"},
        {"2026-04-31 10:11:12", nullptr, "Invalid timestamp in json declaration!"},
        {"2026-00-04 10:11:12", nullptr, "Invalid timestamp in json declaration!"},
        {"2026-03-04 24:00:00", nullptr, "Invalid timestamp in json declaration!"},
        {"1399-03-04 10:11:12", nullptr, "Invalid timestamp in json declaration!"},
        {nullptr, nullptr, "No timestamp in json declaration!"},
    };
    for (const auto& c : cases) {
        RecordingRecord record;
        const std::string member = c.timestamp ? std::string(R"("Timestamp":")") + c.timestamp + "\"," : "";
        // The object is written out in full with its Item, because it goes straight to readJson.
        // Without a timestamp the member is left out altogether, which is a different case from an
        // empty text.
        auto object = productdb_test::parseJson(std::string(R"({"Item":"Product",)") + member + R"("Name":"N","Type":"content"})");
        ASSERT_TRUE(object);
        ASSERT_TRUE(record.readJson(*object)) << member;
        if (c.expected) {
            // The library prints a fraction with six digits and leaves it out when it is zero,
            // which is why .5 comes back as .500000 and the other rows end with the seconds.
            EXPECT_EQ(boost::posix_time::to_simple_string(record.Timestamp), c.expected);
        } else {
            EXPECT_TRUE(record.Timestamp.is_not_a_date_time()) << member;
        }
        if (c.message) {
            EXPECT_TRUE(record.logged(c.message, 2)) << member;
        }
    }
}

// Assigning and copy-constructing differ on purpose of use: assignment replaces the content but
// leaves the target its own timestamp, while a new copy takes the timestamp over. Both have to
// give the flavours a new parent.
TEST(ProductInfoRead, AssignmentRepointsFlavoursAndKeepsTheTimestamp)
{
    RecordingRecord source;
    ASSERT_TRUE(source.readJsonText(R"("Name":"S","Type":"content","Flavours":[{"Name":"F","SNPID":"002"}])"));
    ProductInfo target;
    // Set before the assignment, so that the check below can tell a kept timestamp from one
    // brought along by the source.
    target.Timestamp = boost::posix_time::time_from_string("2020-01-01 00:00:00");
    target = source;
    EXPECT_EQ(target.Name, "S");
    ASSERT_EQ(target.Flavours.size(), 1u);
    // Copied flavours would otherwise still point to the source record and be left dangling once
    // it is destroyed.
    EXPECT_EQ(target.Flavours.front().parent, &target);
    EXPECT_EQ(boost::posix_time::to_simple_string(target.Timestamp), "2020-Jan-01 00:00:00");
    const ProductInfo copy(source);
    EXPECT_EQ(copy.Flavours.front().parent, &copy);
    EXPECT_EQ(copy.Timestamp, source.Timestamp);
}

} // namespace
