// The complete scan of a generated machine: 2,400 known records, 2,000 of them installed in the
// registry, binaries and content folders of the test's system root, with a seeded pal.db. Every
// outcome is checked against what the generator and the installation wrote.
#include "CatalogueInstallation.h"

#include "productdb/products/ProductDB.h"

#include "support/InfoDbFixture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

using namespace ZEL::PX3;
using namespace productdb_fixtures;
using zel::commons::UPID;

namespace {

using GeneratedMachine = productdb_test::StartedLibrary;

// Kinds whose version at target 1 the scan knows: content versions and application binaries.
bool versionedAtTarget1(Kind kind)
{
    return kind == Kind::Content || kind == Kind::LegacyContent || kind == Kind::UndefinedContent || kind == Kind::Application;
}

// Kinds with no version over all their targets: no binary or content version of theirs is written.
bool unversioned(Kind kind)
{
    return kind == Kind::Bundle || kind == Kind::Driver || kind == Kind::Utility;
}

TEST_F(GeneratedMachine, CompleteScanFindsWhatWasInstalled)
{
    const Catalogue catalogue = generateCatalogue({20261227, 2400});
    const std::size_t palRows = 1800, palLower = 100;
    const InstallationFacts facts = installCatalogue(catalogue, 2000, "C:\\Data\\pal.db", palRows, palLower);
    ASSERT_EQ(facts.installed.size(), 2000u);
    ASSERT_EQ(facts.palRows, palRows);
    ASSERT_GT(facts.factoryLibraries, 3u);

    auto infos = std::make_shared<ProductInfoDB>(Engine::instance());
    for (const GeneratedRecord& generated : catalogue.records) {
        productdb_test::Xml xml;
        ProductInfo* info = infos->pool().allocate();
        ASSERT_TRUE(info->readXml(xml.parse(generated.xml))) << generated.name;
        infos->addProductInfo(info, false);
    }
    ASSERT_EQ(infos->size(), 2400u);

    // What the generated machine must give, from the generator's records alone.
    std::map<std::size_t, std::size_t> position; // record index -> place in the installation order
    for (std::size_t n = 0; n < facts.installed.size(); ++n)
        position[facts.installed[n]] = n;
    auto installed = [&](std::size_t i) { return position.count(i) != 0; };
    std::set<std::size_t> stored;
    std::size_t emptyBundles = 0, legacyBundles = 0;
    for (std::size_t i : facts.installed) {
        const GeneratedRecord& generated = catalogue.records[i];
        if (generated.kind != Kind::Bundle) {
            stored.insert(i);
            continue;
        }
        bool byMember = false, onlyThroughBundles = false;
        for (std::size_t member : generated.memberIndexes) {
            if (installed(member) && catalogue.records[member].kind != Kind::Bundle)
                byMember = true;
            else if (installed(member))
                onlyThroughBundles = true;
        }
        // A bundle counting on another bundle would depend on the order bundles are judged in.
        ASSERT_FALSE(!byMember && !generated.legacyBundleName && onlyThroughBundles) << generated.name;
        if (byMember || generated.legacyBundleName)
            stored.insert(i);
        else
            ++emptyBundles;
        legacyBundles += generated.legacyBundleName;
    }
    std::map<std::int32_t, std::size_t> expectedChanges;
    for (std::size_t i : stored) {
        const std::size_t n = position[i];
        const bool raised = n < palLower && versionedAtTarget1(catalogue.records[i].kind);
        ++expectedChanges[n >= palRows ? 2 : raised ? 3
                                                    : 1];
    }
    std::set<std::size_t> superseded;
    for (std::size_t i : stored) {
        const GeneratedRecord& generated = catalogue.records[i];
        if (generated.supersessions == 0 || stored.count(i - 1) == 0)
            continue;
        // Every installed version is 2.x: only the reaching bound takes the other in, and a
        // product without a version never meets a bounded range on either side.
        if (generated.supersededMaxVersion == "2.30" && !unversioned(generated.kind) && !unversioned(catalogue.records[i - 1].kind))
            superseded.insert(i - 1);
    }
    ASSERT_GT(superseded.size(), 2u);
    ASSERT_GT(expectedChanges[3], 50u);

    ProductDB db(infos, std::make_shared<EngineDB>("C:\\Data\\pal.db"));
    std::size_t reports = 0;
    bool ordered = true;
    db.scanInstalledProducts([&](const std::string&, tProgressData* progress) {
        ordered = ordered && progress->done == reports && progress->total == 2400;
        ++reports;
        delete progress;
    });
    EXPECT_EQ(reports, 2400u);
    EXPECT_TRUE(ordered);

    std::map<std::int32_t, std::size_t> states, changes;
    std::size_t generatedStored = 0, libraries = 0, hidden = 0, legacy = 0;
    for (Product* product : db.productsByUpid()) {
        ++states[product->installState];
        hidden += product->superseded;
        legacy += product->legacyBundle;
        if (product->record->isFactoryLibraryDummy) {
            ++libraries;
            EXPECT_EQ(product->installationChange, 2);
            // Its record lists the parent's number; number lookups find the parent.
            Product* parent = db.findProduct(product->record->parentUpid);
            ASSERT_NE(parent, nullptr);
            EXPECT_EQ(db.findProductByNumber(*product->record->SNPIDs.begin()), parent);
            continue;
        }
        ++generatedStored;
        ++changes[product->installationChange];
    }
    EXPECT_EQ(generatedStored, stored.size());
    EXPECT_EQ(libraries, facts.factoryLibraries);
    EXPECT_EQ(states, (std::map<std::int32_t, std::size_t>{{Product::Installed, stored.size()}, {Product::FactoryLibrary, facts.factoryLibraries}}));
    EXPECT_EQ(changes, expectedChanges);
    EXPECT_EQ(legacy, legacyBundles);
    EXPECT_EQ(hidden, superseded.size());
    for (std::size_t i : superseded) {
        Product* product = db.findProduct(UPID::fromString(catalogue.records[i].upid));
        ASSERT_NE(product, nullptr);
        EXPECT_TRUE(product->superseded) << catalogue.records[i].name;
    }
    for (std::size_t i = 0; i < catalogue.records.size(); ++i) {
        Product* product = db.findProduct(UPID::fromString(catalogue.records[i].upid));
        EXPECT_EQ(product != nullptr, stored.count(i) != 0) << catalogue.records[i].name;
    }
    EXPECT_EQ(db.getNumInstalledProducts(true), stored.size() + facts.factoryLibraries);
    EXPECT_EQ(db.getNumInstalledProducts(false), stored.size() + facts.factoryLibraries - superseded.size());
    std::cout << stored.size() << " products, " << emptyBundles << " empty bundles purged, " << libraries
              << " factory libraries, " << hidden << " superseded; changes 1/2/3: " << changes[1] << "/" << changes[2] << "/"
              << changes[3] << "\n";

    // A second complete scan gives the same store and gives the library records back.
    const std::size_t inUse = infos->pool().inUse();
    db.clear();
    EXPECT_EQ(infos->pool().inUse(), infos->size());
    db.scanInstalledProducts(nullptr);
    EXPECT_EQ(db.size(), stored.size() + facts.factoryLibraries);
    EXPECT_EQ(infos->pool().inUse(), inUse);
    for (Product* product : db.productsByUpid())
        EXPECT_EQ(db.findProduct(product->record->UPID), product) << product->record->Name;
}

} // namespace
