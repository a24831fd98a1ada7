// The generated catalogue installed on the test's machine and scanned product by product.
#include "CatalogueInstallation.h"

#include "productdb/products/Product.h"
#include "productdb/statedb/EngineDB.h"

#include "support/InfoDbFixture.h"

#include <gtest/gtest.h>

using namespace ZEL::PX3;
using productdb_fixtures::Kind;
using productdb_test::Xml;

namespace {

using ProductCatalogue = productdb_test::StartedLibrary;

TEST_F(ProductCatalogue, InstalledProductsScanWithTheirVersions)
{
    const auto catalogue = productdb_fixtures::generateCatalogue({20261227, 400});
    // Of the 400 generated records 200 are installed, and 150 of those get a row in pal.db. The
    // last argument makes the first 10 rows hold the low version that the comparison in the loop
    // looks for.
    const auto facts = productdb_fixtures::installCatalogue(catalogue, 200, "C:\\Data\\pal.db", 150, 10);
    ASSERT_EQ(facts.installed.size(), 200u);
    EXPECT_EQ(facts.palRows, 150u);

    EngineDB pal("C:\\Data\\pal.db");
    std::size_t installed = 0, lower = 0, unchanged = 0, unknown = 0, expectedLower = 0;
    for (std::size_t n = 0; n < facts.installed.size(); ++n) {
        // Two indexes are in play: n is the position among the installed products and decides
        // which row of pal.db applies, while i is the position in the catalogue and decides the
        // expected version.
        const std::size_t i = facts.installed[n];
        const auto& generated = catalogue.records[i];
        Xml xml;
        // The product is given the address of this record, so the record is declared first and
        // outlives it within the round.
        ProductInfo record;
        ASSERT_TRUE(record.readXml(xml.parse(generated.xml)));
        Product product(&record);
        // The scan must come before the questions below, which ask for what it found on the
        // machine.
        product.scanProductInstallation();
        installed += product.isInstalled(false);
        const auto expected = zel::commons::VersionNumber::fromString(productdb_fixtures::installedVersionText(i));
        // The argument that yields the version depends on the kind: plugins answer to both 4 and
        // 64 with the same version, applications to 1 and content to 4096. For the comparison with
        // pal.db, 4096 is used for every kind.
        if (generated.kind == Kind::Plugin) {
            EXPECT_EQ(product.getInstalledVersion(4).toString(4), expected.toString(4)) << generated.name;
            EXPECT_EQ(product.getInstalledVersion(64).toString(4), expected.toString(4)) << generated.name;
        } else if (generated.kind == Kind::Application) {
            EXPECT_EQ(product.getInstalledVersion(1).toString(4), expected.toString(4)) << generated.name;
        } else if (generated.kind == Kind::Content) {
            EXPECT_EQ(product.getInstalledVersion(4096).toString(4), expected.toString(4)) << generated.name;
        }
        // The first rows of pal.db hold 1.0.0.0; they are lower where the product has a version.
        if (n < 10 && zel::commons::VersionNumber::fromString("1.0.0.0") < product.getInstalledVersion(4096))
            ++expectedLower;
        // Each product falls into exactly one of three groups: no row, a row with a lower version,
        // or a row that is equal or higher.
        zel::commons::VersionNumber stored;
        if (pal.getInstalledVersion(record.UPID, stored) != ZEL::PA::ERROR_NO_ERROR)
            ++unknown;
        else if (stored < product.getInstalledVersion(4096))
            ++lower;
        else
            ++unchanged;
    }
    EXPECT_EQ(installed, facts.installed.size());
    // 200 installed products less 150 rows leave 50 without an entry.
    EXPECT_EQ(unknown, 50u);
    EXPECT_EQ(lower, expectedLower);
    // This keeps the comparison above from passing with nothing to compare: more than half of the
    // 10 low rows must really be lower than the scanned version.
    EXPECT_GT(expectedLower, 5u);
    EXPECT_EQ(unchanged, 150u - lower);
}

} // namespace
