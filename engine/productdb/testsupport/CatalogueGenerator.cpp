/*
 * Builds a repeatable catalogue of invented product records, writing each as XML and JSON side by
 * side and noting the values a reader should get from it. Kinds, numbers and UPIDs are settled for
 * the whole catalogue first, so that records can refer to one another by index. Each record is
 * then assembled from fixed rules on its index plus some random draws, while the pieces of its
 * checksum text are gathered along the way. The draws share one engine, so adding, removing or
 * moving one changes the random choices after it. The same seed can also give another catalogue
 * under a different standard library, as shuffling and distributions are not fixed by the
 * standard.
 */
#include "CatalogueGenerator.h"

#include "productdb/families/ProductFamilyTable.h"

#include <engine/SNPID.h>
#include <gp/Digest.h>
#include <oslayer/AsciiText.h>
#include <gp/Text.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#ifndef ORVANE_PRODUCT_INFO_CHECKSUM_CONSTANT
#error "the build sets the product-info checksum constant"
#endif

namespace productdb_fixtures {

namespace {

// Given in turn to the bundles counted 10, 11 and 12 from zero, in place of their generated names.
const char* const legacyBundleNames[] = {"ZEL Omnibund 2", "Omnibund 3", "ZEL Omnibund Essentials"};
// Host families the content serves: 15 numbers of the built-in table.
const std::uint32_t hostFamilies[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16};

// Adds quotes but escapes nothing, so text holding a quote or backslash must arrive already
// escaped.
std::string q(const std::string& text) { return "\"" + text + "\""; }

std::string upperHex(std::uint32_t number)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", number);
    return buffer;
}

// Writes n in base 26 with the letters as digits, lowest digit first and each next one put in
// front: 0 is "a", 25 is "z", 26 is "ba". Different numbers give different texts. The loop tests
// at its end so that 0 still yields a letter.
std::string letters(std::size_t n)
{
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('a' + n % 26));
        n /= 26;
    } while (n);
    return text;
}

// One host entry of a content record's Relevance, held once so that the XML, the JSON and the
// checksum line agree.
struct Application {
    std::uint32_t family;
    bool native;
    bool numeric; // written as its number instead of its key
    // Empty for no minimum: both forms then omit it, and the checksum line has 0.0.0.0.
    std::string minVersion;
};

// Builds one record in both forms side by side, and the checksum text beside them.
class RecordBuilder {
public:
    // Nothing is escaped, and `attributes` must bring its own leading space.
    void element(const std::string& name, const std::string& text, const std::string& attributes = std::string())
    {
        xml += "<" + name + attributes + ">" + text + "</" + name + ">";
    }
    // The value is inserted as raw JSON: strings go through q first, while numbers, arrays and
    // objects are passed as they are.
    void member(const std::string& name, const std::string& jsonValue) { json += (json.empty() ? "" : ",") + q(name) + ":" + jsonValue; }

    std::string xml;
    std::string json;
};

// Good for one run per object, because the engine and the counters carry on from where they stand.
// generateCatalogue makes a fresh one for each call.
class Generator {
public:
    explicit Generator(const GeneratorOptions& options)
        : m_options(options)
        , m_random(options.seed) {}

    Catalogue run()
    {
        const std::size_t n = m_options.records;
        std::vector<Kind> kinds;
        // Rounds the share to the nearest count and stops at n, so rounding up in a small
        // catalogue can't produce too many kinds.
        auto addKinds = [&](Kind kind, double share) {
            for (std::size_t i = 0, count = static_cast<std::size_t>(n * share + 0.5); i < count && kinds.size() < n; ++i)
                kinds.push_back(kind);
        };
        // With 1000 records this gives 120 legacy contents, 250 plugins, 50 applications, 50
        // bundles, 15 drivers, 15 utilities and 20 undefined contents. The remaining 480 become
        // plain content, so content and legacy content together make up 60 percent.
        addKinds(Kind::LegacyContent, 0.60 * 0.20);
        addKinds(Kind::Plugin, 0.25);
        addKinds(Kind::Application, 0.05);
        addKinds(Kind::Bundle, 0.05);
        addKinds(Kind::Driver, 0.015);
        addKinds(Kind::Utility, 0.015);
        addKinds(Kind::UndefinedContent, 0.02);
        while (kinds.size() < n)
            kinds.push_back(Kind::Content);
        // Without this the kinds would lie in blocks. Mixing them spreads the features chosen by
        // index in make over the different kinds.
        std::shuffle(kinds.begin(), kinds.end(), m_random);

        // Numbers whose text reads back to themselves: above 4095 a text of hexadecimal digits only
        // reads as the hexadecimal number, so those are left out.
        for (std::uint32_t number = 1; number < ZEL::PA::SNPID::limit && m_numbers.size() < n * 5; ++number)
            if (ZEL::PA::snpidFromText(ZEL::PA::snpidText(number)) == number)
                m_numbers.push_back(number);
        // Drawn before the first record is made, so the varying number of draws inside make can't
        // shift another record's UPID.
        m_upids.resize(n);
        for (auto& upid : m_upids)
            upid = randomUpid();
        Catalogue catalogue;
        for (std::size_t i = 0; i < n; ++i)
            catalogue.records.push_back(make(i, kinds[i]));
        return catalogue;
    }

private:
    // A record's own number; its flavours take the next four.
    std::uint32_t snpid(std::size_t i, std::size_t flavour = 0) const { return m_numbers.at(i * 5 + flavour); }
    // Gives an index from 0 to count - 1. The count must be at least 1, since 0 would wrap around
    // to the largest size.
    std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random); }

    // Takes the low byte of 16 draws as 32 hexadecimal digits and splits them 8-4-4-4-12.
    std::string randomUpid()
    {
        std::string hex;
        for (int b = 0; b < 16; ++b) {
            char buffer[3];
            std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned>(m_random() & 0xFF));
            hex += buffer;
        }
        return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" + hex.substr(20);
    }

    // The calls on `body` fix the order of the children in both forms. The checksum text has its
    // own order and is completed near the end, once the registry, relevance and flavour lines are
    // known.
    GeneratedRecord make(std::size_t i, Kind kind)
    {
        GeneratedRecord record;
        record.kind = kind;
        record.upid = m_upids[i];
        record.name = "Gen Product " + std::to_string(i);
        const std::uint32_t version = 1 + i % 5;
        RecordBuilder body; // children of "Product", in reading order
        std::string checksumText = std::to_string(version) + record.upid;

        std::vector<std::uint32_t> numbers{snpid(i)};
        // Indexes ending in 3 get two to four flavours: 3 gets two, 13 gets three, 23 gets four.
        // Four is the most that a record's spare numbers allow. Bundles get none because a nested
        // bundle uses the first spare number.
        const std::size_t flavourCount = kind != Kind::Bundle && i % 10 == 3 ? 2 + i % 3 : 0;
        for (std::size_t f = 1; f <= flavourCount; ++f)
            numbers.push_back(snpid(i, f));
        record.snpids = numbers;
        std::string pids;
        // The record's own number comes first, then its flavours, with no separator. The same run
        // of text goes into SNPID and into the checksum.
        for (std::uint32_t number : numbers)
            pids += ZEL::PA::snpidText(number);

        // m_bundles still holds the count of earlier bundles here, as bundle() raises it further
        // down. The comma joins both assignments under the one condition.
        if (kind == Kind::Bundle && m_bundles >= 10 && m_bundles < 13)
            record.name = legacyBundleNames[m_bundles - 10], record.legacyBundleName = true;
        body.element("UPID", record.upid);
        body.member("UPID", q(record.upid));
        body.element("Name", record.name);
        body.member("Name", q(record.name));
        if (i % 6 == 0) {
            body.element("InternalName", "GenInternal" + std::to_string(i));
            body.member("InternalName", q("GenInternal" + std::to_string(i)));
        }
        // Indexed by the numeric value of Kind, so the order here has to follow that enumeration.
        // The null entry leaves Type out of both forms.
        static const char* const typeNames[] = {"Content", "Content", nullptr, "Plugin", "App", "Bundle", "Driver", "Utility"};
        if (const char* type = typeNames[static_cast<int>(kind)]) {
            // The XML has lower case for three records in four, while the JSON keeps the capital.
            // A plugin at index 5 has "plugin" in XML and "Plugin" in JSON.
            body.element("Type", i % 4 == 0 ? std::string(type) : zel::os::asciiLower(type));
            body.member("Type", q(type));
        }
        body.element("Company", "Velmora");
        body.member("Company", q("Velmora"));
        if (i % 20 == 9) { // its entries live in the user hive
            body.element("ScanMode", "user");
            body.member("ScanMode", q("user"));
        }
        body.element("SNPID", pids);
        body.member("SNPID", q(pids));
        pictures(i, body);

        // Registry key: most name one, some add a key for another platform, some fall back to the Name.
        std::string resolved;
        std::vector<std::string> regLines;
        record.userHive = i % 20 == 9;
        // Drivers get a key whatever their index. Any other kind at a multiple of 11 gets none:
        // its name stands in as the resolved key, and no registry line enters the checksum.
        if (kind == Kind::Driver || i % 11 != 0) {
            const std::string key = "GenKey" + std::to_string(i);
            resolved = key;
            regLines.push_back(key + "0");
            // The key without a platform stays the resolved one, but both count for the checksum.
            // Index 14 gives the lines "GenKey140" and "GenKeyMac142", whose last digit is 0 for
            // no platform and 2 for Mac.
            if (i % 7 == 0) {
                const std::string mac = "GenKeyMac" + std::to_string(i);
                body.element("RegKey", key);
                body.element("RegKey", mac, " platform=\"Mac\"");
                body.member("RegKey", "[{\"Value\":" + q(key) + "},{\"platform\":\"Mac\",\"Value\":" + q(mac) + "}]");
                regLines.push_back(mac + "2");
            } else {
                body.element("RegKey", key);
                body.member("RegKey", q(key));
            }
        } else if (kind != Kind::Driver) {
            resolved = record.name;
        }

        // Filled by the two content builders; for the other kinds it stays empty and adds nothing
        // to the checksum.
        std::vector<std::string> relevanceLines;
        switch (kind) {
        case Kind::Content:
        case Kind::UndefinedContent:
            content(i, body, relevanceLines);
            break;
        case Kind::LegacyContent:
            legacyContent(i, body, relevanceLines);
            break;
        case Kind::Plugin:
            plugin(i, body);
            break;
        case Kind::Application:
            application(i, body, record);
            break;
        case Kind::Bundle:
            bundle(i, body, record);
            break;
        case Kind::Driver:
        case Kind::Utility:
            body.element("BinName", "tool" + std::to_string(i));
            body.member("BinName", q("tool" + std::to_string(i)));
            break;
        }

        std::vector<std::string> flavourLines;
        std::string flavoursJson;
        for (std::size_t f = 1; f <= flavourCount; ++f) {
            const std::string name = record.name + " Edition " + std::to_string(f);
            const std::string number = ZEL::PA::snpidText(snpid(i, f));
            // The first flavour is the upgrade. It is written as Upgrade without a value, yet
            // counts as -1 in its checksum line. A second flavour with number 255 would give
            // "2FF0": value, hexadecimal number, then 0.
            const bool upgrade = f == 1;
            const std::int32_t value = upgrade ? -1 : static_cast<std::int32_t>(f);
            body.xml += "<Flavour><Name>" + name + "</Name>" + (upgrade ? "<Upgrade>Yes</Upgrade>" : "<FlavourValue>" + std::to_string(value) + "</FlavourValue>") + "<SNPID>" + number + "</SNPID></Flavour>";
            flavoursJson += std::string(flavoursJson.empty() ? "" : ",") + "{\"Name\":" + q(name) + (upgrade ? ",\"Upgrade\":\"Yes\"" : ",\"FlavourValue\":" + std::to_string(value)) + ",\"SNPID\":" + q(number) + "}";
            flavourLines.push_back(std::to_string(value) + upperHex(snpid(i, f)) + "0");
        }
        // The XML repeats Flavour directly under Product, while the JSON gathers them in one
        // array.
        if (flavourCount)
            body.member("Flavours", "[" + flavoursJson + "]");
        record.flavours = flavourCount;

        // Points at the record just before: index 57 supersedes record 56 up to 2.30, and index
        // 107 supersedes record 106 up to 1.9.
        if (i % 50 == 7 && i > 0) {
            const std::string other = m_upids[i - 1];
            // Most bound the other below any installed version (2.x); every other one reaches it.
            const std::string maxVersion = i % 100 == 57 ? "2.30" : "1.9";
            body.xml += "<Supersession minVersion=\"2.0\"><UPID maxVersion=\"" + maxVersion + "\">" + other + "</UPID></Supersession>";
            body.member("Supersession", "[{\"minVersion\":\"2.0\",\"UPID\":[{\"UPID\":" + q(other) + ",\"maxVersion\":" + q(maxVersion) + "}]}]");
            record.supersessions = 1;
            record.supersededMaxVersion = maxVersion;
        }

        record.regKey = resolved;
        // The full order is version, UPID, numbers, resolved key, registry lines, relevance lines,
        // flavour lines and the build's constant, with no separators. Sorting within a group keeps
        // the order in which its lines were collected from affecting the checksum.
        checksumText += pids + resolved + sorted(regLines) + sorted(relevanceLines) + sorted(flavourLines) + ORVANE_PRODUCT_INFO_CHECKSUM_CONSTANT;
        record.checksum = ZEL::GP::digestHexOfText(checksumText, ZEL::GP::DigestRipemd160);
        record.checksumText = checksumText;
        // Records at odd indexes leave the hash out of both forms, but their expected checksum is
        // still kept in the record.
        record.carriesHash = i % 2 == 0;

        record.xml = "<Product version=\"" + std::to_string(version) + "\"" + (record.carriesHash ? " hash=\"" + record.checksum + "\"" : std::string()) + ">" + body.xml + "</Product>";
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // Odd indexes write the month as a name and even ones as two digits: 1 gives "Feb", 2
        // gives "03", 10 gives "11".
        const std::string month = i % 2 ? std::string(months[i % 12]) : (i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1);
        // The day stays between 10 and 19, so it exists in any month. Index 25 gives day 15 and
        // the time 05:11:25.
        const std::string timestamp = "2026-" + month + "-1" + std::to_string(i % 10) + " 0" + std::to_string(i % 10) + ":1" + std::to_string(i % 6) + ":2" + std::to_string(i % 10);
        record.json = "{\"Timestamp\":" + q(timestamp) + ",\"Item\":\"Product\",\"Version\":" + std::to_string(version) + (record.carriesHash ? ",\"hash\":" + q(record.checksum) : std::string()) + "," + body.json + "}";
        return record;
    }

    // Takes a copy, so the caller's list keeps its order. The comparison is by character, which
    // puts "10" before "2".
    static std::string sorted(std::vector<std::string> lines)
    {
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const auto& line : lines)
            text += line;
        return text;
    }

    void pictures(std::size_t i, RecordBuilder& body)
    {
        // One record in nine embeds 24 to 63 random bytes as its icon instead of naming a file.
        // Such an index leaves 1 when divided by 3, so it gets no Header.
        if (i % 9 == 4) {
            std::vector<std::uint8_t> bytes;
            for (std::size_t b = 0; b < 24 + i % 40; ++b)
                bytes.push_back(static_cast<std::uint8_t>(m_random()));
            const std::string data = base64Encode(bytes);
            body.xml += "<Icon><Data>" + data + "</Data></Icon>";
            body.member("Icon", "{\"Data\":" + q(data) + "}");
        } else {
            body.element("Icon", "icons\\gen" + std::to_string(i) + ".png");
            // The backslash is doubled for JSON, where the XML has a single one, because q does
            // not escape.
            body.member("Icon", q("icons\\\\gen" + std::to_string(i) + ".png"));
        }
        if (i % 3 == 0) {
            body.element("Header", "headers\\gen" + std::to_string(i) + ".png");
            body.member("Header", q("headers\\\\gen" + std::to_string(i) + ".png"));
        }
    }

    std::string familyText(const Application& application) const
    {
        return application.numeric ? std::to_string(application.family) : ZEL::PX3::productFamilyTable().nameOf(application.family);
    }

    void content(std::size_t i, RecordBuilder& body, std::vector<std::string>& relevanceLines)
    {
        std::vector<std::uint32_t> families(std::begin(hostFamilies), std::end(hostFamilies));
        // Taking the first entries of a shuffled list gives two to six families without repeats.
        std::shuffle(families.begin(), families.end(), m_random);
        const std::size_t count = 2 + pick(5);
        const std::string ownMin = i % 4 == 1 ? "1.5" : "";
        std::string xmlApps;
        std::string jsonApps;
        for (std::size_t a = 0; a < count; ++a) {
            // The position decides the form: the first entry is native at even indexes, the second
            // is written as a number, and the third, if there is one, has a minimum of 2.1.
            const Application application{families[a], a == 0 && i % 2 == 0, a == 1, a == 2 ? "2.1" : ""};
            const std::string minAttr = application.minVersion.empty() ? "" : " minVersion=\"" + application.minVersion + "\"";
            xmlApps += "<Application" + minAttr + (application.native ? " nativeContent=\"true\"" : "") + ">" + familyText(application) + "</Application>";
            // nativeContent is written here even when false, while the XML mentions it only when
            // true.
            jsonApps += std::string(jsonApps.empty() ? "" : ",") + "{" + (application.minVersion.empty() ? "" : "\"minVersion\":" + q(application.minVersion) + ",") + "\"nativeContent\":" + (application.native ? "true" : "false") + ",\"value\":" + (application.numeric ? std::to_string(application.family) : q(familyText(application))) + "}";
            // Appending two zeros suits a two-part version such as 2.1. Family 5 as the third
            // entry gives "502.1.0.00.0.0.0": family, native digit, minimum, then an open maximum.
            // The minimum of the Relevance itself is not part of the line.
            const std::string appMin = application.minVersion.empty() ? "0.0.0.0" : application.minVersion + ".0.0";
            relevanceLines.push_back(std::to_string(application.family) + (application.native ? "1" : "0") + appMin + "0.0.0.0");
        }
        body.xml += "<Relevance" + (ownMin.empty() ? std::string() : " minVersion=\"" + ownMin + "\"") + ">" + xmlApps + "</Relevance>";
        body.member("Relevance", "[{" + (ownMin.empty() ? std::string() : "\"minVersion\":" + q(ownMin) + ",") + "\"Application\":[" + jsonApps + "]}]");
        if (i % 5 == 2) {
            body.element("ZPLEnabled", "false", " minVersion=\"3.0\"");
            body.member("ZPLEnabled", "{\"minVersion\":\"3.0\",\"value\":false}");
        }
        if (i % 10 < 3) {
            // The XML has to mark Size as a number, whereas the JSON value is one by its form.
            body.xml += "<ProductSpecific><Color>blue" + std::to_string(i) + "</Color><Size type=\"Number\">" + std::to_string(i) + "</Size></ProductSpecific>";
            body.member("ProductSpecific", "{\"Color\":" + q("blue" + std::to_string(i)) + ",\"Size\":" + std::to_string(i) + "}");
        }
        body.element("Website", "https://example.invalid/p" + std::to_string(i));
        body.member("Website", q("https://example.invalid/p" + std::to_string(i)));
    }

    void legacyContent(std::size_t i, RecordBuilder& body, std::vector<std::string>& relevanceLines)
    {
        // 15 is the length of hostFamilies and has to change with it.
        const std::uint32_t poweredBy = hostFamilies[pick(15)];
        const std::string key = ZEL::PX3::productFamilyTable().nameOf(poweredBy);
        const std::uint32_t visibility = i % 2 ? 3 : 1;
        // Every third index nests the engine and a version in the XML. The JSON keeps the plain
        // key, and the version does not enter the relevance line.
        if (i % 3 == 0)
            body.xml += "<PoweredBy><Engine>" + key + "</Engine><Version>1.2</Version></PoweredBy>";
        else
            body.element("PoweredBy", key);
        body.element("Visibility", std::to_string(visibility));
        body.member("PoweredBy", q(key));
        body.member("Visibility", std::to_string(visibility));
        // Same layout as in content(): the family, 1 for native, then both bounds open.
        relevanceLines.push_back(std::to_string(poweredBy) + "10.0.0.00.0.0.0");
        // Odd indexes have visibility 3, which includes this bit, and so gain a second line:
        // family 5, not native, both bounds open.
        if (visibility & 2)
            relevanceLines.push_back("500.0.0.00.0.0.0");
    }

    void plugin(std::size_t i, RecordBuilder& body)
    {
        const std::string base = "gen" + std::to_string(i);
        // Binary names without their extension: the target gives it.
        body.element("BinName", base, " target=\"VST\"");
        body.element("BinName", base + "_x64", " target=\"VST64\"");
        body.element("BinName", base + "_aax", " target=\"AAX64\"");
        body.member("BinName", "[{\"target\":\"VST\",\"Value\":" + q(base) + "},{\"target\":\"VST64\",\"Value\":" + q(base + "_x64") + "},{\"target\":\"AAX64\",\"Value\":" + q(base + "_aax") + "}]");
        const std::string id = std::to_string(100000 + i);
        body.element("PluginID", id);
        std::string ids = "{\"id\":" + id + "}";
        // Odd indexes add an effect id. The two number series start 100000 apart, so they stay
        // distinct below that many records.
        if (i % 2) {
            const std::string fx = std::to_string(200000 + i);
            body.element("PluginID", fx, " fx=\"true\"");
            ids += ",{\"fx\":true,\"id\":" + fx + "}";
        }
        body.member("PluginIDs", "[" + ids + "]");
    }

    void application(std::size_t i, RecordBuilder& body, GeneratedRecord& record)
    {
        static const char* const modes[] = {"Host", "Engine", "Both"};
        // Counts applications rather than records, so family names, ids and file extensions run on
        // without gaps: "Genappa" with 3000, then "Genappb" with 3001.
        const std::size_t j = m_applications++;
        const std::string family = "Genapp" + letters(j);
        body.xml += "<ProductFamily><Name>" + family + "</Name><Version>1</Version></ProductFamily>";
        body.member("ProductFamily", "{\"Name\":" + q(family) + ",\"Version\":1}");
        body.element("HostMode", modes[j % 3]);
        body.member("HostMode", q(modes[j % 3]));
        body.element("BinName", "app" + std::to_string(i));
        body.member("BinName", q("app" + std::to_string(i)));
        const std::string authApp = std::to_string(3000 + j);
        body.element("AuthAppID", authApp);
        body.member("AuthAppID", authApp);
        body.element("FileExtension", ".ga" + letters(j));
        body.member("FileExtension", q(".ga" + letters(j)));
        if (j < 20) {
            // Two libraries split the versions between them: up to 1.9 in a subdirectory, from 2.0
            // through the registry. They are written to the XML alone, and the counts in the
            // record describe that form.
            for (int half = 0; half < 2; ++half) {
                const bool registry = half == 1;
                const std::string range = half == 0 ? " maxVersion=\"1.9\"" : " minVersion=\"2.0\"";
                const std::string upid = j % 2 ? "<UPID>" + randomUpid() + "</UPID>" : std::string();
                body.xml += "<FactoryLibrary" + range + ">" + upid + "<Name>Factory " + family + " " + std::to_string(half) + "</Name><Directory mode=\"" + (registry ? "registry" : "subdir") + "\">" + (registry ? "LibraryDir" : "Library:Sounds") + "</Directory><Relevance><Application>" + ZEL::PX3::productFamilyTable().nameOf(hostFamilies[j % 15]) + "</Application></Relevance></FactoryLibrary>";
                record.factoryLibraries++;
                record.registryLibraries += registry;
            }
        }
    }

    void bundle(std::size_t i, RecordBuilder& body, GeneratedRecord& record)
    {
        const std::size_t b = m_bundles++;
        std::set<std::size_t> picked;
        const std::size_t count = 5 + pick(26);
        // The set drops repeats and the test drops the bundle itself, so the loop needs at least
        // `count` other records to finish. With up to 30 members, that means a catalogue of 31 or
        // more.
        while (picked.size() < count)
            if (const std::size_t other = pick(m_options.records); other != i)
                picked.insert(other);
        std::string xmlMembers;
        std::string jsonMembers;
        for (std::size_t other : picked) {
            // The number comes from the index, so a member may be a record that has not been made
            // yet.
            const std::string text = ZEL::PA::snpidText(snpid(other));
            xmlMembers += "<Member>" + text + "</Member>";
            jsonMembers += std::string(jsonMembers.empty() ? "" : ",") + q(text);
        }
        record.directMembers = picked.size();
        record.memberIndexes.assign(picked.begin(), picked.end());
        // The first ten bundles also hold a nested one under their own first spare number. Its
        // single member repeats the picked record with the lowest index, and directMembers does
        // not count the nested bundle.
        if (b < 10) {
            const std::string nested = ZEL::PA::snpidText(snpid(i, 1));
            const std::string inner = ZEL::PA::snpidText(snpid(*picked.begin()));
            xmlMembers += "<Bundle><SNPID>" + nested + "</SNPID><Members><Member>" + inner + "</Member></Members></Bundle>";
            jsonMembers += ",{\"SNPID\":" + q(nested) + ",\"Members\":[" + q(inner) + "]}";
            record.nestedBundles = 1;
        }
        body.xml += "<Members>" + xmlMembers + "</Members>";
        body.member("Members", "[" + jsonMembers + "]");
    }

    GeneratorOptions m_options;
    std::mt19937 m_random;
    std::vector<std::string> m_upids;
    // Five consecutive entries belong to each record: its own number and four spare ones.
    std::vector<std::uint32_t> m_numbers;
    std::size_t m_applications = 0;
    std::size_t m_bundles = 0;
};

} // namespace

std::string Catalogue::xmlDocument() const
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProductHints>";
    for (const auto& record : records)
        text += record.xml;
    return text + "</ProductHints>";
}

std::string Catalogue::jsonDocument() const
{
    std::string text = "{\"Products\":[";
    for (std::size_t i = 0; i < records.size(); ++i)
        text += (i ? "," : "") + records[i].json;
    return text + "]}";
}

std::size_t Catalogue::count(Kind kind) const
{
    return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [kind](const auto& r) { return r.kind == kind; }));
}

// Equal options give an equal catalogue within one build, since the engine is seeded from them
// alone.
Catalogue generateCatalogue(const GeneratorOptions& options)
{
    return Generator(options).run();
}

} // namespace productdb_fixtures
