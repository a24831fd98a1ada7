/*
 * Tests a requirement, which limits something by plug-in format, version range, platform and
 * system version: its setters, its XML and JSON forms, and the matching against the running
 * system. Most XML tests build a one-element document from an attribute text and compare the
 * fields read or the attributes written. The later tests cover the helpers that read and write
 * small values as JSON members or pick an XML element by platform. The last test runs a separate
 * probe program, because the running version is fixed within a process.
 */
#include "engine/JSONProperties.h"
#include "engine/Requirement.h"

#include <support/StoragePaths.h>
#include <testsupport/TempDir.h>
#include <zelxml/Document.h>
#include <zelxml/ElementCursor.h>
#include <zelxml/Nodes.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace ZEL::PX3;

namespace {

VersionNumber v(const char* text) { return VersionNumber::fromString(text); }

// An XML document made from text, with its root element.
struct Xml {
    // The root points into the document held beside it, so it must not be used after this object
    // is gone.
    explicit Xml(const std::string& text)
    {
        document.parse(text.data(), text.size());
        document.element(root, -1);
    }
    zelxml::Document document;
    xercesc::DOMElement* root = nullptr;
};

// The attribute text is pasted into the tag as it stands, so it has to be valid XML already.
Requirement fromXml(const std::string& attributes)
{
    Xml xml("<e " + attributes + "/>");
    Requirement requirement;
    requirement.readXml(xml.root);
    return requirement;
}

std::string attributesOf(const Requirement& requirement)
{
    zelxml::Document document;
    document.create("e");
    xercesc::DOMElement* root = nullptr;
    document.element(root, -1);
    requirement.writeXml(root);
    std::string text;
    // Asks for the names in a fixed order, so the result does not depend on the order of writing.
    // Missing attributes are skipped, which lets a test see that default values are not written.
    for (const char* name : {"target", "minVersion", "maxVersion", "platform", "minOSVersionWin", "maxOSVersionWin",
             "minOSVersionMac", "maxOSVersionMac", "minOSVersionLinux", "maxOSVersionLinux"}) {
        std::string value;
        if (zelxml::attributeValue(root, name, value))
            text += std::string(text.empty() ? "" : " ") + name + "=\"" + value + "\"";
    }
    return text;
}

} // namespace

TEST(Requirement, BoundFixUpKeepsTheBoundSetLast)
{
    Requirement r;
    r.setMinVersion("2.0");
    r.setMaxVersion("1.0");
    // Setting the upper bound to 1.0 below a lower bound of 2.0 pulls the lower one down to 1.0,
    // so the range never runs backwards.
    EXPECT_EQ(r.minVersion, v("1.0.0.0"));
    EXPECT_EQ(r.maxVersion, v("1.0.0.0"));

    // The same in the other order: the later minimum of 3.0 lifts the maximum from 2.0.
    Requirement s;
    s.setMaxVersion("2.0");
    s.setMinVersion("3.0");
    EXPECT_EQ(s.minVersion, v("3.0.0.0"));
    EXPECT_EQ(s.maxVersion, v("3.0.0.0"));

    Requirement t;
    t.setMinVersion("2.0");
    t.setMaxVersion(""); // a null upper bound moves nothing
    EXPECT_EQ(t.minVersion, v("2.0"));
    EXPECT_TRUE(t.maxVersion.isNull());
}

// Missing parts become 0 and a fifth part is dropped. An empty part ends the number, so the 2 in
// "1..2" is lost. A text with a byte outside ASCII gives the null version as a whole, not just
// from that byte on.
TEST(Requirement, VersionTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.3.4", "1.2.3.4"},
        {"1..2", "1.0.0.0"},
        {"abc", "0.0.0.0"},
        {"1.2.3.4.5", "1.2.3.4"},
        {"1.2\xC3\xA9", "0.0.0.0"},
        {"", "0.0.0.0"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(requirementVersion(text).toString(4), expected) << text;
}

TEST(Requirement, OsSettersByPlatform)
{
    struct Case {
        std::int32_t platform;
        bool win, mac, linux;
    };
    // Platform 0 sets the bounds of all three systems, 1 to 3 set Windows, Mac or Linux alone, and
    // an unknown number sets none.
    for (const Case c : {Case{0, true, true, true}, Case{1, true, false, false}, Case{2, false, true, false},
             Case{3, false, false, true}, Case{4, false, false, false}}) {
        Requirement r;
        r.setMinOsVersion("10.1", c.platform);
        r.setMaxOsVersion("10.2", c.platform);
        EXPECT_EQ(!r.minOsVersionWin.isNull(), c.win) << c.platform;
        EXPECT_EQ(!r.maxOsVersionWin.isNull(), c.win) << c.platform;
        EXPECT_EQ(!r.minOsVersionMac.isNull(), c.mac) << c.platform;
        EXPECT_EQ(!r.maxOsVersionMac.isNull(), c.mac) << c.platform;
        EXPECT_EQ(!r.minOsVersionLinux.isNull(), c.linux) << c.platform;
        EXPECT_EQ(!r.maxOsVersionLinux.isNull(), c.linux) << c.platform;
    }
}

TEST(Requirement, ReadsXmlAttributes)
{
    // The formats are bits that add up: 2 for VST and 64 for AAX64 make 66. Blanks and commas both
    // separate names, letter case counts, and unknown names add nothing. "AAX-64" gives 32, not
    // the 64 of "AAX64". Without the attribute all formats apply, which is 255.
    EXPECT_EQ(fromXml("target=\"VST AAX64\"").targets, 66u);
    EXPECT_EQ(fromXml("target=\"VST, AU\"").targets, 18u);
    EXPECT_EQ(fromXml("target=\"AAX-64\"").targets, 32u);
    EXPECT_EQ(fromXml("target=\"vst\"").targets, 0u);
    EXPECT_EQ(fromXml("target=\"Unknown\"").targets, 0u);
    EXPECT_EQ(fromXml("target=\"All\"").targets, 255u);
    EXPECT_EQ(fromXml("minVersion=\"1\"").targets, 255u);

    // Reading follows the setters' rule with the maximum applied last, so the minimum of 2.0 drops
    // to 1.5.
    const Requirement range = fromXml("minVersion=\"2.0\" maxVersion=\"1.5\"");
    EXPECT_EQ(range.minVersion, v("1.5"));
    EXPECT_EQ(range.maxVersion, v("1.5"));
    // A maximum of "0" is the null version and means no upper bound, so it leaves the minimum
    // alone.
    const Requirement open = fromXml("minVersion=\"2.0\" maxVersion=\"0\"");
    EXPECT_EQ(open.minVersion, v("2.0"));
    EXPECT_TRUE(open.maxVersion.isNull());

    // os_min names no system itself; it goes to the one given by the platform attribute, or to all
    // three when there is none.
    const Requirement mac = fromXml("platform=\"MAC\" os_min=\"10.12\"");
    EXPECT_EQ(mac.platform, 2);
    EXPECT_EQ(mac.minOsVersionMac, v("10.12"));
    EXPECT_TRUE(mac.minOsVersionWin.isNull());
    const Requirement any = fromXml("os_min=\"10.12\"");
    EXPECT_EQ(any.minOsVersionWin, v("10.12"));
    EXPECT_EQ(any.minOsVersionMac, v("10.12"));
    EXPECT_EQ(any.minOsVersionLinux, v("10.12"));
    // Any system bound counts as a restriction, even with no platform chosen.
    EXPECT_FALSE(isUnrestrictedPlatform(any));
    EXPECT_TRUE(isUnrestrictedPlatform(Requirement()));
}

TEST(Requirement, PlatformNames)
{
    const std::pair<const char*, std::int32_t> cases[] = {
        {"PC", 1},
        {"Win", 1},
        {"win", 1},
        {"Mac", 2},
        {"LINUX", 3},
        {"windows", 0},
        {"", 0},
    };
    for (const auto& [name, platform] : cases) {
        // Starts at platform 2, so a 0 afterwards proves that an unknown name resets the platform
        // instead of leaving the old one.
        Requirement r(255, {}, {}, 2);
        platformFromName(r, name);
        EXPECT_EQ(r.platform, platform) << name;
    }
    // In these cases a name with one underscore counts by the part before it, while "mac_arm_64"
    // with two is unknown and gives 0.
    const std::pair<const char*, std::int32_t> json[] = {{"win_x64", 1}, {"linux", 3}, {"mac_arm_64", 0}, {"pc_", 1}};
    for (const auto& [name, platform] : json) {
        JSON::Object object;
        object.addString("platform", name);
        object.addString("os_min", "10.0");
        Requirement r;
        r.readPlatformJson(object);
        EXPECT_EQ(r.platform, platform) << name;
    }
}

TEST(Requirement, WritesAndReadsBackEveryPlatform)
{
    const std::pair<Requirement, const char*> cases[] = {
        {Requirement(), ""},
        {Requirement(2), "target=\"VST\""},
        // several formats as their names, which read back to the same mask
        {Requirement(6), "target=\"VST VST64\""},
        {Requirement(66, v("1.0"), v("2.5.1")), "target=\"VST AAX64\" minVersion=\"1.0.0.0\" maxVersion=\"2.5.1.0\""},
        {Requirement(255, {}, {}, 1, v("6.1"), v("10.0")), "platform=\"Win\" minOSVersionWin=\"6.1.0.0\" maxOSVersionWin=\"10.0.0.0\""},
        {Requirement(255, {}, {}, 2, {}, {}, v("10.12"), v("11")), "platform=\"Mac\" minOSVersionMac=\"10.12.0.0\" maxOSVersionMac=\"11.0.0.0\""},
        {Requirement(255, {}, {}, 3, {}, {}, {}, {}, v("5.4"), v("6.1")), "platform=\"Linux\" minOSVersionLinux=\"5.4.0.0\" maxOSVersionLinux=\"6.1.0.0\""},
    };
    // Each requirement is written, read back and written again; equal texts show that no written
    // attribute is lost or changed on the way.
    for (const auto& [requirement, attributes] : cases) {
        EXPECT_EQ(attributesOf(requirement), attributes);
        const Requirement back = fromXml(attributes);
        EXPECT_EQ(back.targets, requirement.targets) << attributes;
        EXPECT_EQ(back.platform, requirement.platform) << attributes;
        EXPECT_EQ(attributesOf(back), attributes);

        JSON::Object object;
        requirement.writeJson(object);
        // The formats are handed over directly and only the platform is compared, as this trip is
        // about the platform part of the JSON form.
        Requirement fromJson(requirement.targets);
        fromJson.readPlatformJson(object);
        EXPECT_EQ(fromJson.platform, requirement.platform) << attributes;
    }
}

TEST(Requirement, MatchingAndWeight)
{
    const VersionNumber running = runningOsVersion();
    // A requirement without limits matches any format, and also a null version.
    EXPECT_TRUE(matchesPlatform(Requirement(), 2, v("1.0")));
    EXPECT_TRUE(matchesPlatform(Requirement(), 128, VersionNumber()));
    // The tests count as running on Windows, so a Mac or Linux requirement is refused.
    EXPECT_FALSE(matchesPlatform(Requirement(255, {}, {}, 2), 2, v("1.0")));
    EXPECT_FALSE(matchesPlatform(Requirement(255, {}, {}, 3), 2, v("1.0")));
    // The format asked for must share a bit with the mask; 4 and 2 have none in common.
    EXPECT_FALSE(matchesPlatform(Requirement(4), 2, v("1.0")));
    EXPECT_FALSE(matchesPlatform(Requirement(255, v("1.0")), 2, VersionNumber())); // a set minimum fails null
    // The upper bound is inclusive: 2.0 passes, while 2.0.1 is already above it.
    EXPECT_FALSE(matchesPlatform(Requirement(255, v("1.0"), v("2.0")), 2, v("2.0.1")));
    EXPECT_TRUE(matchesPlatform(Requirement(255, v("1.0"), v("2.0")), 2, v("2.0")));
    // The mask of 0 allows no format, yet this check passes because it looks at the system alone.
    // Both bounds equal the running version, so both are inclusive.
    EXPECT_TRUE(matchesOsVersion(Requirement(0, {}, {}, 1, running, running)));

    // The weight grows with the conditions set: 0 for none, 8 for a format with a minimum, 12 once
    // system bounds are added.
    EXPECT_EQ(platformConditionWeight(Requirement()), 0u);
    EXPECT_EQ(platformConditionWeight(Requirement(2, v("1.0"))), 8u);
    EXPECT_EQ(platformConditionWeight(Requirement(0, v("1"), v("2"), 0, v("1"), v("2"))), 12u);
}

TEST(Requirement, ElementAndObjectPlatformTests)
{
    // A fixed version is passed in, so these results do not depend on the system the test runs on.
    const VersionNumber running = v("10.0");
    // Names are matched more strictly than in platformFromName: "PC" is admitted, but "pc" and
    // "win" are not. A missing or empty platform, or "All", admits the element. The system bounds
    // may be given with or without the Win suffix.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"platform=\"PC\"", true},
        {"platform=\"All\"", true},
        {"platform=\"\"", true},
        {"platform=\"pc\"", false},
        {"platform=\"win\"", false},
        {"platform=\"Mac\"", false},
        {"minOSVersion=\"10.0\"", true},
        {"minOSVersion=\"10.1\"", false},
        {"maxOSVersion=\"6.1\"", false},
        {"minOSVersionWin=\"6.1\" maxOSVersionWin=\"10.0\"", true},
        {"maxOSVersionWin=\"6.1\"", false},
    };
    for (const auto& [attributes, admitted] : cases) {
        Xml xml(std::string("<e ") + attributes + "/>");
        EXPECT_EQ(matchesPlatformXml(running, xml.root), admitted) << attributes;
    }
    JSON::Object object;
    object.addString("platform", "All");
    object.addString("maxOSVersionWin", "10.0");
    EXPECT_TRUE(matchesPlatformJson(running, object));
    // The 11 lies above the running 10.0 and would refuse the object if it were read.
    object.addNumber("minOSVersion", 11); // not a text: not read
    EXPECT_TRUE(matchesPlatformJson(running, object));
    object.addString("minOSVersionWin", "10.1");
    EXPECT_FALSE(matchesPlatformJson(running, object));
}

namespace {

// A small per-platform value as the product-info types bring it.
struct Picture {
    std::string file;
    bool readXml(const xercesc::DOMElement* element) { return zelxml::attributeValue(element, "file", file); }
    void readJsonText(const std::string& text) { file = text; }
    bool readJson(const JSON::Object& object) { return object.getString("file", file); }
    bool singleText(std::string& out) const
    {
        out = file;
        // A bar marks a value that one plain text cannot stand for; returning false makes the
        // writer use an object instead.
        return file.find('|') == std::string::npos;
    }
    void writeJson(JSON::Object& object) const { object.addString("file", file); }
};

} // namespace

TEST(JsonProperties, ReadAndWriteThroughTheValueType)
{
    JSON::Object object;
    object.addString("text", "a.png");
    auto member = std::make_shared<JSON::Object>(&object);
    member->addString("file", "b.png");
    object.add("object", member);
    object.addNumber("number", 1);

    Picture picture;
    EXPECT_TRUE(readStringProperty(object, "text", picture));
    EXPECT_EQ(picture.file, "a.png");
    EXPECT_TRUE(readStringProperty(object, "object", picture));
    EXPECT_EQ(picture.file, "b.png");
    // A number is neither a text nor an object, so the member counts as not readable, just like a
    // missing one.
    EXPECT_FALSE(readStringProperty(object, "number", picture));
    EXPECT_FALSE(readStringProperty(object, "missing", picture));
    // readObjectMember takes objects only, where readStringProperty accepts both forms.
    EXPECT_FALSE(readObjectMember(object, "text", picture));
    EXPECT_TRUE(readObjectMember(object, "object", picture));

    JSON::Object out;
    writePropertyMember(out, "single", Picture{"c.png"});
    writePropertyMember(out, "several", Picture{"d|e"});
    // This helper writes an object even for a value that would fit in a single text.
    writeObjectMember(out, "record", Picture{"f.png"});
    std::string text;
    ASSERT_TRUE(JSON::writeText(out, text));
    EXPECT_EQ(text, "{\"single\":\"c.png\",\"several\":{\"file\":\"d|e\"},\"record\":{\"file\":\"f.png\"}}");
    std::shared_ptr<JSON::Object> record;
    ASSERT_TRUE(out.getObject("record", record));
    // The new member must be linked to the object it was added to, not only be stored in it.
    EXPECT_EQ(record->parent, &out);
}

TEST(JsonProperties, FindPlatformElementTakesTheFirstAdmittedOne)
{
    // The first icon is refused for its platform and the element named other is passed over, so
    // the third child is taken. The search stops there and "late.png" is never read.
    Xml xml("<r><icon platform=\"Mac\" file=\"mac.png\"/><other/><icon file=\"any.png\"/><icon file=\"late.png\"/></r>");
    zelxml::ElementCursor cursor(xml.root);
    Picture picture;
    EXPECT_TRUE(findPlatformElement(cursor, "icon", picture));
    EXPECT_EQ(picture.file, "any.png");
    // The cursor is back at its starting element after a hit as well as after a miss, so a caller
    // can search again from the same place.
    EXPECT_EQ(cursor.anchor(), xml.root);

    Xml none("<r><icon platform=\"Mac\" file=\"mac.png\"/></r>");
    zelxml::ElementCursor other(none.root);
    Picture untouched;
    EXPECT_FALSE(findPlatformElement(other, "icon", untouched));
    // A refused element is not read into the value, so the caller's default survives.
    EXPECT_EQ(untouched.file, "");
    EXPECT_EQ(other.anchor(), none.root);
    EXPECT_FALSE(findPlatformElement(other, "missing", untouched));
}

// The running version is taken once per process, so each system version gets a fresh probe.
TEST(RequirementOnAnotherSystem, MatchesAgainstTheRunningVersion)
{
    struct Case {
        const char* windows;
        const char* running;
        const char* lines; // per range "min:max": matchesOsVersion matchesPlatform matchesPlatformXml
    };
    // Each row of digits answers one range given to the probe. On 6.1 the ranges ":6.1" and ":"
    // match while "10.0:" and "6.2:" fail; on 10.0 only ":6.1" fails. The build number and service
    // pack are not part of the running version, so "6.1.7601 SP1" shows as 6.1.0.0.
    const Case cases[] = {
        {"6.1.7601 SP1", "6.1.0.0", "1 1 1\n0 0 0\n1 1 1\n0 0 0\n"},
        {"10.0.19045", "10.0.0.0", "0 0 0\n1 1 1\n1 1 1\n1 1 1\n"},
    };
    for (const Case& c : cases) {
        // Has to be written before the probe starts, as the probe takes the version once.
        ASSERT_TRUE(zel::test::writeFile(std::string(std::getenv("ZEL_SYSTEM_ROOT")) + "/windows-version", c.windows));
        const std::string command = std::string(ENGINE_REQUIREMENT_PROBE) + " :6.1 10.0: : 6.2:";
        // pclose serves as the deleter, so the pipe is closed and the child waited for even when
        // an ASSERT leaves the loop early.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        ASSERT_TRUE(pipe);
        std::string output;
        char buffer[256];
        // fgets hands over at most 255 characters at a time; appending the pieces puts longer
        // lines together again.
        while (std::fgets(buffer, sizeof buffer, pipe.get()))
            output += buffer;
        EXPECT_EQ(output, std::string(c.running) + "\n" + c.lines) << c.windows;
    }
}
