// The generated catalogue read, written back and read again in both forms, and its checksums.
#include "CatalogueGenerator.h"

#include "productdb/records/ProductInfo.h"

#include "support/Documents.h"

#include <zelxml/Document.h>

#include <gtest/gtest.h>

using namespace ZEL::PX3;
using productdb_fixtures::Catalogue;
using productdb_fixtures::Kind;
using productdb_test::Xml;

namespace {

// Generated on first use with the default options and then shared, read-only, by all tests here.
const Catalogue& catalogue()
{
    static const Catalogue generated = productdb_fixtures::generateCatalogue({});
    return generated;
}

// Keeps only the minimum version and the value of each entry, so differences in targets, platform
// or maximum version do not count.
std::vector<std::pair<VersionNumber, std::uint32_t>> visibilityValues(const ProductInfo& r)
{
    std::vector<std::pair<VersionNumber, std::uint32_t>> values;
    for (const auto& entry : r.Visibility.entries)
        values.emplace_back(entry.requirement.minVersion, entry.value);
    return values;
}

// Flattens the entries into tuples, in their order, so that two properties compare by value with a
// plain equality. Versions are compared as text of four numbers.
template <typename T>
std::vector<std::tuple<std::uint32_t, std::int32_t, std::string, std::string, T>> entriesOf(const Property<T>& property)
{
    std::vector<std::tuple<std::uint32_t, std::int32_t, std::string, std::string, T>> entries;
    for (const auto& e : property.entries)
        entries.emplace_back(e.requirement.targets, e.requirement.platform, e.requirement.minVersion.toString(4),
            e.requirement.maxVersion.toString(4), e.value);
    return entries;
}

// Makes one text for each library from its version range and the members that must survive a round
// trip. Of the relevance only the number of applications goes in, so two relevances of equal size
// look the same here.
std::vector<std::string> factoryLibrariesOf(const ProductInfoBase& r)
{
    std::vector<std::string> texts;
    for (const auto& [range, d] : r.factoryLibraries())
        texts.push_back(range.min.toString(4) + "|" + range.max.toString(4) + "|" + d.name + "|" + d.directory + "|" + std::to_string(d.directoryMode) + "|" + std::to_string(d.declaredInFull) + "|" + std::to_string(d.relevance.applicationsFor({}).size()));
    return texts;
}

// The copy keeps the order of the set. Comparing two results therefore checks both ranges of each
// declaration and also the order among declarations with equal UPIDs, which the set's own ordering
// does not tell apart.
std::vector<SupersessionDeclaration> supersessionsOf(const ProductInfoBase& r)
{
    return {r.supersessions().begin(), r.supersessions().end()};
}

// The members both forms carry.
void expectSameCommonMembers(const ProductInfo& a, const ProductInfo& b, const std::string& what)
{
    // Adds the form and the record's name to every failure below; the helper runs for thousands of
    // records, and the values alone would not tell which one failed.
    SCOPED_TRACE(what + " " + a.Name);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.UPID, b.UPID);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.InternalName, b.InternalName);
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.ProductFamily, b.ProductFamily);
    EXPECT_EQ(a.Company, b.Company);
    EXPECT_EQ(a.Vendor, b.Vendor);
    EXPECT_EQ(a.Website, b.Website);
    EXPECT_EQ(a.Value, b.Value);
    EXPECT_EQ(a.ShopLink, b.ShopLink);
    EXPECT_EQ(a.SNPIDs, b.SNPIDs);
    EXPECT_EQ(entriesOf(a.BinName), entriesOf(b.BinName));
    EXPECT_EQ(a.Logo, b.Logo);
    EXPECT_EQ(a.Icon, b.Icon);
    EXPECT_EQ(a.Header, b.Header);
    EXPECT_EQ(a.Members, b.Members);
    EXPECT_EQ(a.HostMode, b.HostMode);
    EXPECT_EQ(a.AuthAppID, b.AuthAppID);
    // The resolved value is held beside the entries, so equal entries alone would not prove the
    // keys equal.
    EXPECT_EQ(a.RegKey.hasResolvedValue, b.RegKey.hasResolvedValue);
    EXPECT_EQ(a.RegKey.resolvedValue, b.RegKey.resolvedValue);
    EXPECT_EQ(entriesOf(a.RegKey), entriesOf(b.RegKey));
    EXPECT_EQ(a.FileExtension, b.FileExtension);
    EXPECT_EQ(a.ProductSpecific, b.ProductSpecific);
    EXPECT_EQ(a.PluginIDs, b.PluginIDs);
    EXPECT_EQ(a.Relevance, b.Relevance);
    EXPECT_EQ(a.ZPLEnabled, b.ZPLEnabled);
    EXPECT_EQ(a.PoweredBy, b.PoweredBy);
    // A record in the older form (its Visibility read, targets 255) gets its Visibility derived
    // anew from the Relevance it wrote, by the derivation's own bits; only the derived form stays.
    if (!a.Visibility.entries.empty() && a.Visibility.entries.front().requirement.targets == 1) {
        EXPECT_EQ(visibilityValues(a), visibilityValues(b));
    }
    // The loop below tests only the end of the first list while it advances both, so unequal sizes
    // must stop here. The assertion leaves this helper only; the calling test goes on.
    ASSERT_EQ(a.Flavours.size(), b.Flavours.size());
    for (auto x = a.Flavours.begin(), y = b.Flavours.begin(); x != a.Flavours.end(); ++x, ++y) {
        EXPECT_EQ(x->Name, y->Name);
        EXPECT_EQ(x->Value, y->Value);
        EXPECT_EQ(x->SNPIDs, y->SNPIDs);
        // A flavour must point at the record that holds it, here the one read back, and not at the
        // record it was written from.
        EXPECT_EQ(y->parent, &b);
    }
    EXPECT_EQ(a.computeChecksum(), b.computeChecksum());
}

// Reads each record once from XML and once from JSON and holds both against what the generator
// noted about it. A record that cannot be read ends the test; a wrong value is reported and the
// loop goes on.
TEST(CatalogueRecords, EveryGeneratedRecordReadsInBothFormsWithItsChecksum)
{
    ASSERT_EQ(catalogue().records.size(), 2400u);
    std::size_t hashes = 0;
    for (const auto& generated : catalogue().records) {
        Xml xml;
        ProductInfo fromXml;
        ASSERT_TRUE(fromXml.readXml(xml.parse(generated.xml))) << generated.xml;
        const auto object = productdb_test::parseJson(generated.json);
        ASSERT_TRUE(object) << generated.json;
        ProductInfo fromJson;
        ASSERT_TRUE(fromJson.readJson(*object)) << generated.json;

        // The generator's checksum is the measure for both forms, so two readers that make the
        // same mistake would still fail.
        EXPECT_EQ(fromXml.computeChecksum(), generated.checksum) << generated.xml;
        EXPECT_EQ(fromJson.computeChecksum(), generated.checksum) << generated.json;
        // Expected of every record, also of those that carry no hash.
        EXPECT_TRUE(fromXml.verifyChecksum());
        EXPECT_TRUE(fromJson.verifyChecksum());
        // The comparison adds 0 or 1, so this counts the records with a hash; the total below
        // demands exactly half of the 2400.
        hashes += !fromXml.hash.empty();
        EXPECT_EQ(fromXml.Flavours.size(), generated.flavours);
        EXPECT_EQ(fromXml.supersessions().size(), generated.supersessions);
        EXPECT_EQ(fromXml.factoryLibraries().size(), generated.factoryLibraries);
        EXPECT_EQ(fromXml.isBundle(), generated.kind == Kind::Bundle);
        EXPECT_FALSE(fromJson.Timestamp.is_not_a_date_time()) << generated.json;
        // The forms differ only in what the JSON form leaves out.
        EXPECT_EQ(fromXml.Relevance, fromJson.Relevance) << generated.name;
        EXPECT_EQ(fromXml.PoweredBy, fromJson.PoweredBy) << generated.name;
        EXPECT_EQ(entriesOf(fromXml.BinName), entriesOf(fromJson.BinName)) << generated.name;
    }
    EXPECT_EQ(hashes, 1200u);
}

// Makes a separate round trip for each form: read, write, parse again, read again. Each result is
// compared with the first reading of its own form, never with the other form.
TEST(CatalogueRecords, WrittenAndReadBackTheyKeepTheirMembers)
{
    for (const auto& generated : catalogue().records) {
        Xml source;
        ProductInfo original;
        ASSERT_TRUE(original.readXml(source.parse(generated.xml)));

        Xml written;
        original.writeXml(written.create("Product"));
        ProductInfo fromXml;
        ASSERT_TRUE(fromXml.readXml(written.reparse())) << written.text();
        expectSameCommonMembers(original, fromXml, "XML");
        // Supersessions and factory libraries are compared in the XML half only.
        EXPECT_EQ(supersessionsOf(original), supersessionsOf(fromXml)) << generated.name;
        // A full-form factory library takes a new UPID at every reading; the rest stays.
        EXPECT_EQ(factoryLibrariesOf(original), factoryLibrariesOf(fromXml)) << generated.name;
        EXPECT_TRUE(fromXml.verifyChecksum());

        const auto jsonSource = productdb_test::parseJson(generated.json);
        ProductInfo originalJson;
        ASSERT_TRUE(originalJson.readJson(*jsonSource));
        JSON::Object object;
        originalJson.writeJson(object);
        const auto reparsed = productdb_test::reparseJson(object);
        ASSERT_TRUE(reparsed);
        ProductInfo fromJson;
        ASSERT_TRUE(fromJson.readJson(*reparsed)) << productdb_test::jsonText(object);
        expectSameCommonMembers(originalJson, fromJson, "JSON");
        // The timestamp is compared in the JSON half only.
        EXPECT_EQ(originalJson.Timestamp, fromJson.Timestamp);
    }
}

// Pins the shares of the default catalogue. Of 2400 records, 1440 are 60 percent, 600 are 25
// percent and 120 are 5 percent; the 288 legacy content records are part of the 1440. A change of
// the generator's size or shares needs new numbers here.
TEST(CatalogueRecords, TheMixIsTheCataloguesMix)
{
    const Catalogue& c = catalogue();
    EXPECT_EQ(c.count(Kind::Content) + c.count(Kind::LegacyContent), 1440u);
    EXPECT_EQ(c.count(Kind::UndefinedContent), 48u);
    EXPECT_EQ(c.count(Kind::LegacyContent), 288u);
    EXPECT_EQ(c.count(Kind::Plugin), 600u);
    EXPECT_EQ(c.count(Kind::Application), 120u);
    EXPECT_EQ(c.count(Kind::Bundle), 120u);
    std::size_t libraries = 0, registry = 0, nested = 0, legacy = 0, flavoured = 0;
    std::set<std::uint32_t> numbers;
    for (const auto& r : c.records) {
        libraries += r.factoryLibraries;
        registry += r.registryLibraries;
        nested += r.nestedBundles;
        legacy += r.legacyBundleName;
        // Counts records that have flavours, not the flavours themselves: a record with three adds
        // 1.
        flavoured += r.flavours > 0;
        // No SNPID may occur twice in the whole catalogue. Inserting a number that is already in
        // the set gives false, so the second record to use it fails and the number is printed.
        for (std::uint32_t n : r.snpids)
            EXPECT_TRUE(numbers.insert(n).second) << n;
        // Both limits are allowed: a bundle may have 5 or 30 direct members, but not 4 or 31.
        if (r.kind == Kind::Bundle) {
            EXPECT_TRUE(r.directMembers >= 5 && r.directMembers <= 30) << r.directMembers;
        }
    }
    EXPECT_EQ(libraries, 40u);
    EXPECT_EQ(registry, 20u);
    EXPECT_EQ(nested, 10u);
    EXPECT_EQ(legacy, 3u);
    // The one total with a tolerance: any count from 210 to 270 passes, while the totals above
    // must match exactly.
    EXPECT_NEAR(static_cast<double>(flavoured), 240.0, 30.0);
}

} // namespace
