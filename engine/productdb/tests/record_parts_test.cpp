// Relevance, supersession, flavours, factory libraries and bundle members inside records.
#include "support/RecordingRecord.h"

#include <gtest/gtest.h>

using namespace ZEL::PX3;
using productdb_test::RecordingRecord;
using productdb_test::Xml;
using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// Each XML record below starts with this text, which supplies the UPID and name the reader gets.
// The JSON texts give their own name and leave out the outer braces.
const std::string head = "<UPID>0f6c2d7e-1a2b-4c3d-8e9f-001122334455</UPID><Name>N</Name>";
// Neither UPID equals the one in the text above, so a record never names itself in the
// supersession tests.
const char* const otherA = "11111111-2222-3333-4444-555555555555";
const char* const otherB = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";

// An empty text is used further down for a version that isn't known.
VersionNumber v(const char* text) { return VersionNumber::fromString(text); }

TEST(Relevance, EntriesAndApplications)
{
    RecordingRecord record;
    // Five groups go in. The second and third have the same range, since 2 and 2.0 are equal, and
    // become one entry. Within them "0" and the unknown family name are dropped. The fourth has
    // its bounds the wrong way round and the fifth lists nothing.
    ASSERT_TRUE(record.readXmlText(head + "<Type>content</Type>"
                                          "<Relevance maxVersion='1.9'><Application>emberkeys</Application></Relevance>"
                                          "<Relevance minVersion='2'><Application>3</Application><Application>0</Application>"
                                          "<Application>nosuchfamily</Application></Relevance>"
                                          "<Relevance minVersion='2.0'><Application maxVersion='4'>Drift Wave 2</Application></Relevance>"
                                          "<Relevance minVersion='3' maxVersion='1'><Application>6</Application></Relevance>"
                                          "<Relevance minVersion='5'/>"));
    const auto& entries = record.Relevance.entries();
    ASSERT_EQ(entries.size(), 2u); // equal ranges merge; the invalid and the empty one add nothing
    // 2.5 is above the first entry's 1.9 and inside the merged one, which holds family 3 from one
    // group and family 4 from the other, in document order.
    const auto& later = record.Relevance.applicationsFor(v("2.5"));
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].family, 3u); // a number needs no lookup
    EXPECT_EQ(later[1].family, 4u); // the key normalised: "driftwave"
    // The bound belongs to the application and not to the entry: it came with the third group, and
    // merging has to keep it.
    EXPECT_EQ(later[1].range.max, v("4"));
    EXPECT_EQ(record.Relevance.applicationsFor(v("1.0")).front().family, 5u);
    EXPECT_EQ(record.Relevance.applicationsFor(VersionNumber()).front().family, 5u); // the first entry
    EXPECT_EQ(record.Relevance.rangeFor(v("2.5")).min, v("2"));
    // 1.95 falls in the gap between the entries, since 1.9 ends the first and 2 starts the second.
    // A known version that no entry covers gets an empty list and not the first entry, which is
    // what an unknown version gets.
    EXPECT_TRUE(record.Relevance.applicationsFor(v("1.95")).empty());

    RecordingRecord json;
    // An entry with an empty application array is kept here, while the empty XML element above was
    // not. In the second entry only 7 and "emberkeys" survive: zero, an unknown name, a boolean, a
    // numeric minVersion and a bare 5 are each dropped without losing the entry. The last two
    // entries fail as a whole, one for a text in place of the array and one with a numeric
    // minVersion.
    ASSERT_TRUE(json.readJsonText(R"("Name":"N","Type":"content","Relevance":[{"Application":[]},)"
                                  R"({"minVersion":"2","Application":[{"value":7,"nativeContent":true},{"value":"emberkeys"},)"
                                  R"({"value":0},{"value":"none"},{"value":true},{"minVersion":3,"value":5},5]},)"
                                  R"({"minVersion":"3","Application":"x"},{"minVersion":4,"Application":[]}])"));
    ASSERT_EQ(json.Relevance.entries().size(), 2u);
    EXPECT_TRUE(json.Relevance.applicationsFor(VersionNumber()).empty()); // the empty first entry
    const auto& apps = json.Relevance.entries().rbegin()->second; // the open entry contains 2.1 as well
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_TRUE(apps[0].nativeContent);
    EXPECT_EQ(apps[1].family, 5u);

    Xml xml;
    json.writeXml(xml.create("Product"));
    EXPECT_EQ(xml.text().find("<PoweredBy>"), std::string::npos) << xml.text(); // its first entry lists none
}

TEST(Relevance, EachApplicationMemberByItsKind)
{
    // One application inside an open entry; what it reads to, or none when it is dropped.
    const struct {
        // A wrong type has different effects. A text in nativeContent only leaves the flag off,
        // but a number in maxVersion drops the application, as does a range such as 4 to 3.
        // Negative, null or missing values, and a member spelled "Value", name no family and drop
        // it too.
        const char* application;
        bool kept;
        std::uint32_t family;
        bool native;
        const char* min;
        const char* max;
    } cases[] = {
        {R"({"value":7})", true, 7, false, "0", "0"},
        {R"({"value":"emberkeys"})", true, 5, false, "0", "0"},
        {R"({"value":7,"nativeContent":true})", true, 7, true, "0", "0"},
        {R"({"value":7,"nativeContent":"true"})", true, 7, false, "0", "0"}, // only a boolean counts
        {R"({"value":7,"minVersion":"1.5"})", true, 7, false, "1.5", "0"},
        {R"({"value":7,"maxVersion":"3"})", true, 7, false, "0", "3"},
        {R"({"value":7,"minVersion":"4","maxVersion":"3"})", false, 0, false, "", ""},
        {R"({"value":7,"maxVersion":3})", false, 0, false, "", ""},
        {R"({"value":-1})", false, 0, false, "", ""},
        {R"({"value":null})", false, 0, false, "", ""},
        {R"({"nativeContent":true})", false, 0, false, "", ""},
        {R"({"Value":7})", false, 0, false, "", ""}, // names are exact
    };
    for (const auto& c : cases) {
        RecordingRecord json;
        ASSERT_TRUE(json.readJsonText(std::string(R"("Name":"N","Type":"content","Relevance":[{"Application":[)") + c.application + "]}]"))
            << c.application;
        const auto& entries = json.Relevance.entries();
        // The entry itself is there in each row, even when its only application was dropped, so
        // the size of the inner list is what tells the cases apart.
        ASSERT_EQ(entries.size(), 1u) << c.application;
        const auto& apps = entries.begin()->second;
        ASSERT_EQ(apps.size(), c.kept ? 1u : 0u) << c.application;
        // Dropped rows have nothing to compare, and their empty bounds in the table are
        // placeholders that must not be reached.
        if (!c.kept)
            continue;
        EXPECT_EQ(apps[0].family, c.family) << c.application;
        EXPECT_EQ(apps[0].nativeContent, c.native) << c.application;
        // A bound that wasn't given compares equal to version "0", which is why the rows without
        // bounds expect "0" on both sides.
        EXPECT_EQ(apps[0].range.min, v(c.min)) << c.application;
        EXPECT_EQ(apps[0].range.max, v(c.max)) << c.application;
    }
}

TEST(Supersession, DeclarationsAndTheirWalk)
{
    RecordingRecord record;
    // Only the first UPID may survive. The one after the null UPID is in a group that has already
    // ended, the second group has an inverted range (3 to 1), and in the third the inverted range
    // (2 to 1) sits on the UPID itself.
    ASSERT_TRUE(record.readXmlText(head + "<Type>content</Type>"
                                          "<Supersession minVersion='2'><UPID>"
        + otherA + "</UPID>"
                   "<UPID>00000000-0000-0000-0000-000000000000</UPID><UPID>"
        + otherB + "</UPID></Supersession>"
                   "<Supersession minVersion='3' maxVersion='1'><UPID>"
        + otherB + "</UPID></Supersession>"
                   "<Supersession><UPID minVersion='2' maxVersion='1'>"
        + otherB + "</UPID></Supersession>"));
    ASSERT_EQ(record.supersessions().size(), 1u); // the null UPID ends its group
    EXPECT_EQ(record.supersessions().begin()->upid, UPID::fromString(otherA));
}

TEST(Supersession, ANonUpidEndsItsGroupAndKeepsTheRecord)
{
    RecordingRecord xml;
    // "12345" ends the first group after its first UPID, and the group that follows is read
    // afresh. The two declarations left are one from each group, and the record as a whole still
    // reads.
    ASSERT_TRUE(xml.readXmlText(head + "<Type>content</Type><Supersession><UPID>" + otherA + "</UPID><UPID>12345</UPID><UPID>" + otherB + "</UPID></Supersession>"
                                                                                                                                          "<Supersession><UPID>"
        + otherB + "</UPID></Supersession>"));
    EXPECT_TRUE(xml.logged("Invalid UPID in supersession declaration of N", 2));
    EXPECT_EQ(xml.supersessions().size(), 2u);

    RecordingRecord json;
    // The first group stops at the object that has only a maxVersion. In the second, the bare
    // number 3 doesn't end the group, so the UPID after it is still read; together that makes two.
    ASSERT_TRUE(json.readJsonText(std::string(R"("Name":"N","Type":"content","Supersession":[{"UPID":[{"UPID":")") + otherA + R"("},{"maxVersion":"2"},{"UPID":")" + otherB + R"("}]},{"UPID":[3,{"UPID":")" + otherB + R"("}]}])"));
    EXPECT_TRUE(json.logged("Invalid UPID in supersession declaration of N", 2)); // an absent "UPID" is no UPID
    EXPECT_EQ(json.supersessions().size(), 2u);
}

TEST(Supersession, Supersedes)
{
    SupportsSupersession set;
    const UPID a = UPID::fromString(otherA);
    SupersessionDeclaration bounded{a, {}, {}};
    bounded.supersededRange.max = v("1.9");
    SupersessionDeclaration open{a, {}, {}};
    // Both declarations name the same UPID and differ only in the bound on the other product's
    // version, so each row below depends on which one is asked first.
    set.addSupersession(bounded);
    set.addSupersession(open);
    // For 2.0 against 1.5 the bounded declaration is enough. Against 2.5 it fails and the open one
    // answers. With the other's version unknown the search stops at the bounded one, so the result
    // is false although the open one would accept. An unknown version of its own does no harm.
    const struct {
        const char* own;
        const char* other;
        bool supersedes;
    } cases[] = {
        {"2.0", "1.5", true},
        {"2.0", "2.5", true}, // the open declaration covers it
        {"2.0", "", false}, // the bounded one needs the other's version and comes first
        {"", "1.0", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set.supersedes(a, v(c.own), v(c.other)), c.supersedes) << c.own << " " << c.other;
    // No declaration names this UPID, so the versions don't matter.
    EXPECT_FALSE(set.supersedes(UPID::fromString(otherB), v("1"), v("1")));
}

TEST(Flavours, Values)
{
    // Value beats everything else. Without it, Upgrade decides: "No" gives 0 and "Yes" gives -1,
    // and the FlavourValue of 3 is then ignored. FlavourValue counts only when there is no
    // Upgrade, and with none of the three the result is -1. A flavour without a name is dropped.
    const struct {
        const char* flavour;
        bool read;
        std::int32_t value;
    } cases[] = {
        {"<Flavour><Name>F</Name><FlavourValue>3</FlavourValue><Upgrade>No</Upgrade></Flavour>", true, 0},
        {"<Flavour><Name>F</Name><FlavourValue>3</FlavourValue><Upgrade>Yes</Upgrade></Flavour>", true, -1},
        {"<Flavour><Name>F</Name><FlavourValue>3</FlavourValue><Upgrade>Yes</Upgrade><Value>5</Value></Flavour>", true, 5},
        {"<Flavour><Name>F</Name><FlavourValue>3</FlavourValue></Flavour>", true, 3},
        {"<Flavour><Name>F</Name></Flavour>", true, -1},
        {"<Flavour><FlavourValue>3</FlavourValue></Flavour>", false, 0},
    };
    for (const auto& c : cases) {
        RecordingRecord record;
        ASSERT_TRUE(record.readXmlText(head + "<Type>content</Type>" + c.flavour));
        ASSERT_EQ(record.Flavours.size(), c.read ? 1u : 0u) << c.flavour;
        if (!c.read)
            continue;
        EXPECT_EQ(record.Flavours.front().Value, c.value) << c.flavour;
        // 77 appears nowhere in the record, so an id the flavour doesn't know falls back to its
        // general value.
        EXPECT_EQ(record.Flavours.front().valueOfPid(77), c.value);
        Xml xml;
        record.writeXml(xml.create("Product"));
        // -1 means that no value was given, and writing it out would turn that into a declared
        // value at the next reading.
        EXPECT_EQ(xml.text().find("<Value>-1</Value>") == std::string::npos, true) << xml.text();
    }
    RecordingRecord json;
    ASSERT_TRUE(json.readJsonText(R"("Name":"N","Type":"content","Flavours":[{"Name":"A","FlavourValue":4},)"
                                  R"({"Name":"B","Upgrade":[{"Value":"Yes"}]},{"FlavourValue":2},7,{"Name":"C","Upgrade":"no","Value":9}])"));
    // The nameless object and the bare 7 are skipped. "B" shows that Upgrade may also come as an
    // array of objects, and "C" that Value wins over an Upgrade of "no" as it does in XML.
    ASSERT_EQ(json.Flavours.size(), 3u);
    std::vector<std::int32_t> values;
    for (const auto& flavour : json.Flavours)
        values.push_back(flavour.Value);
    EXPECT_EQ(values, (std::vector<std::int32_t>{4, -1, 9}));
}

TEST(FactoryLibraries, FormsAndModes)
{
    // The short form is trimmed, and nothing is stored when only blanks remain. In the full form
    // the mode is matched without regard to case, so "REGISTRY" gives 1, and an unknown mode falls
    // back to 0. Registry mode needs a directory, a full form needs a name, and an inverted range
    // (3 to 2) refuses either form.
    const struct {
        const char* library;
        bool stored;
        const char* name;
        std::uint32_t mode;
        bool full;
    } cases[] = {
        {"<FactoryLibrary>  Short Lib\t</FactoryLibrary>", true, "Short Lib", 0, false},
        {"<FactoryLibrary> \t\r\n</FactoryLibrary>", false, "", 0, false},
        {"<FactoryLibrary><Name>Full</Name><Directory mode='REGISTRY'>Dir</Directory></FactoryLibrary>", true, "Full", 1, true},
        {"<FactoryLibrary><Name>Full</Name><Directory mode='registry'></Directory></FactoryLibrary>", false, "", 0, false},
        {"<FactoryLibrary><Name>Full</Name><Directory mode='other'>Sub:Dir</Directory></FactoryLibrary>", true, "Full", 0, true},
        {"<FactoryLibrary><Name></Name></FactoryLibrary>", false, "", 0, false},
        {"<FactoryLibrary minVersion='3' maxVersion='2'>Lib</FactoryLibrary>", false, "", 0, false},
    };
    for (const auto& c : cases) {
        RecordingRecord record;
        ASSERT_TRUE(record.readXmlText(head + "<Type>app</Type><BinName>a.exe</BinName>" + c.library));
        ASSERT_EQ(record.factoryLibraries().size(), c.stored ? 1u : 0u) << c.library;
        // When nothing is stored this still returns a declaration to read, with an empty name,
        // mode 0 and the full flag off. The refused rows therefore go through the same checks.
        const auto& declaration = record.declarationFor(VersionNumber());
        EXPECT_EQ(declaration.name, c.name) << c.library;
        EXPECT_EQ(declaration.directoryMode, c.mode) << c.library;
        EXPECT_EQ(declaration.declaredInFull, c.full) << c.library;
    }

    RecordingRecord record;
    // Four declarations give three ranges: up to 1.9 twice, from 2, and from 3. The last two
    // overlap, which the checks at 3.5 rely on.
    ASSERT_TRUE(record.readXmlText(head + "<Type>plugin</Type><BinName>a.dll</BinName>"
                                          "<FactoryLibrary maxVersion='1.9'>First</FactoryLibrary>"
                                          "<FactoryLibrary maxVersion='1.9'>Second</FactoryLibrary>"
                                          "<FactoryLibrary minVersion='2'><UPID>"
        + std::string(otherA) + "</UPID><Name>Full</Name><Relevance><Application>5</Application></Relevance></FactoryLibrary>"
                                "<FactoryLibrary minVersion='3'><UPID>bad</UPID><Name>Random</Name></FactoryLibrary>"));
    EXPECT_EQ(record.declarationFor(v("1.0")).name, "Second"); // an equal range replaces
    const auto& full = record.declarationFor(v("2.5"));
    EXPECT_EQ(full.upid, UPID::fromString(otherA));
    // A factory library in full form has a relevance table of its own, read in the same way as the
    // record's.
    EXPECT_EQ(full.relevance.applicationsFor({}).front().family, 5u);
    EXPECT_FALSE(record.declarationFor(v("3.5")).upid.isNull());
    EXPECT_EQ(record.declarationFor(v("3.5")).name, "Full"); // 2.. comes first in range order
    // 1.95 lies between 1.9 and 2, so no declaration covers it and the empty one comes back.
    EXPECT_TRUE(record.declarationFor(v("1.95")).name.empty());

    // Two readings of a full form without UPID give two identities; the UPID is not written.
    RecordingRecord again;
    const std::string noUpid = head + "<Type>app</Type><BinName>a.exe</BinName><FactoryLibrary><Name>L</Name></FactoryLibrary>";
    ASSERT_TRUE(record.readXmlText(noUpid));
    ASSERT_TRUE(again.readXmlText(noUpid));
    // The same text read twice gives two different UPIDs, so such a UPID must not be stored and
    // compared with one from a later reading.
    EXPECT_NE(record.declarationFor({}).upid, again.declarationFor({}).upid);

    RecordingRecord content; // only applications and plug-ins declare them on the record
    ASSERT_TRUE(content.readXmlText(head + "<Type>content</Type><FactoryLibrary>Lib</FactoryLibrary>"));
    EXPECT_TRUE(content.factoryLibraries().empty());
    RecordingRecord flavour; // a flavour of any type does
    ASSERT_TRUE(flavour.readXmlText(head + "<Type>content</Type><Flavour><Name>F</Name><FactoryLibrary>Lib</FactoryLibrary></Flavour>"));
    EXPECT_EQ(flavour.Flavours.front().declarationFor({}).name, "Lib");
}

TEST(BundleMembers, Declarations)
{
    RecordingRecord record;
    // The second "001" and the empty Member add nothing, and the bundle without an SNPID is
    // refused with a notice. The second bundle "00A" adds no entry beyond the first, which leaves
    // two plain members and one nested bundle.
    ASSERT_TRUE(record.readXmlText(head + "<Type>bundle</Type><Members><Member>001</Member><Member>001</Member><Member/>"
                                          "<Bundle><Members><Member>005</Member></Members></Bundle>"
                                          "<Bundle><SNPID>00A</SNPID><Members><Member>002</Member><Member>003</Member></Members></Bundle>"
                                          "<Bundle><SNPID>00A</SNPID></Bundle><Member>004</Member></Members>"));
    const auto& entries = record.Members.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].memberText, "001");
    // "004" comes last in the document but before the nested bundle here: plain members are placed
    // ahead of bundles, so the table doesn't keep document order across the two kinds.
    EXPECT_EQ(entries[1].memberText, "004");
    ASSERT_TRUE(entries[2].nested);
    // The SNPID is read as hexadecimal, so "00A" is 10.
    EXPECT_EQ(entries[2].nested->snpid, 10u);
    EXPECT_EQ(entries[2].nested->members.entries().size(), 2u);
    EXPECT_TRUE(record.notified("N - no SNPID in bundle declaration", 2));

    RecordingRecord json;
    ASSERT_TRUE(json.readJsonText(R"("Name":"N","Type":"bundle","Members":["001","",3,{"Members":["x"]},{"SNPID":"00A","Members":["002"]},"001"])"));
    // What remains is "001" and the nested "00A". The empty text, the number 3, the object without
    // an SNPID and the repeated "001" are all left out, and the record is still read.
    EXPECT_EQ(json.Members.entries().size(), 2u);
    EXPECT_TRUE(json.logged("Invalid bundle member declaration", 1));
    EXPECT_TRUE(json.notified("Invalid bundle member declaration", 2));
    EXPECT_TRUE(json.notified("N - no SNPID in bundle declaration", 2));
}

TEST(BundleMembers, DeepNestingIsRefused)
{
    std::string xml;
    std::string json;
    for (int depth = 0; depth < 1000; ++depth) {
        xml += "<Bundle><SNPID>00A</SNPID><Members>";
        json += R"({"SNPID":"00A","Members":[)";
    }
    std::string xmlEnd, jsonEnd;
    // The closing parts are gathered separately and appended after the opening ones, one pair for
    // each of the 1000 levels, so the document is well formed and only its depth is unusual.
    for (int depth = 0; depth < 1000; ++depth) {
        xmlEnd += "</Members></Bundle>";
        jsonEnd += "]}";
    }
    RecordingRecord fromXml;
    // Too much depth doesn't fail the record: reading succeeds, the levels beyond the limit are
    // cut off, and a notice says so.
    ASSERT_TRUE(fromXml.readXmlText(head + "<Type>bundle</Type><Members>" + xml + xmlEnd + "</Members>"));
    EXPECT_TRUE(fromXml.notified("Invalid bundle member declaration", 2));
    int depth = 0;
    // Each level holds exactly one bundle, so the front entry has a nested table to follow. The
    // walk ends at the first empty table, the place where reading stopped, and the count gives the
    // number of levels kept.
    for (const BundleMemberTable* table = &fromXml.Members; !table->empty(); table = &table->entries().front().nested->members)
        ++depth;
    EXPECT_EQ(depth, BundleMemberTable::maxNesting);

    // The engine's reader refuses documents nested deeper than it allows; the table's bound holds
    // for what it accepts.
    std::string shallow, shallowEnd;
    // Both appends are the loop's body, joined by a comma because there are no braces; splitting
    // them into two statements would leave the second outside the loop.
    for (int d = 0; d < 100; ++d)
        shallow += R"({"SNPID":"00A","Members":[)", shallowEnd += "]}";
    RecordingRecord fromJson;
    ASSERT_TRUE(fromJson.readJsonText(R"("Name":"N","Type":"bundle","Members":[)" + shallow + shallowEnd + "]"));
    // 100 levels are few enough for the JSON reader but more than the table takes, so this message
    // comes from the table's own limit.
    EXPECT_TRUE(fromJson.logged("Invalid bundle member declaration", 1));
}

} // namespace
