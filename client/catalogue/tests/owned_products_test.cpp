// Owned products: the demo account's through the real facade and the development service, the
// configuration's extra identifiers, bundles expanded and product numbers looked up.
#include "FacadeFixture.h"

#include "CatalogueFakes.h"

#include "ApiOwnedProductsCheck.h"
#include "InstalledProductsScan.h"
#include "OwnedProductsConnector.h"
#include "OwnedProductsModel.h"
#include "StaticOwnedProductsCheck.h"
#include "StaticOwnedProductsFromConfigurationConnector.h"

#include <QSignalSpy>

using namespace facadetest;
using cataloguetest::FakeEasyPAL;
using cataloguetest::FakeProduct;
using zel::commons::UPID;

namespace {

// A scan that is never busy and finds nothing, so that what reaches the model in these tests comes
// from the checks.
class NoScan : public client::InstalledProductsScan {
public:
    bool isRefreshing() const override { return false; }
    client::InstalledProductsList installedProducts() const override { return {}; }
    void refresh() override {}
    void scanProduct(const UPID&) override {}
    void end() { emit finished(Success); }
};

// Order and duplicates are kept, so comparing the result with a list checks both as well as the
// contents.
std::vector<UPID> upidsOf(const client::OwnedProductList& products)
{
    std::vector<UPID> upids;
    for (const client::OwnedProduct& product : products)
        upids.push_back(product.upid);
    return upids;
}

} // namespace

// The text is split at white space and a piece counts only if the whole of it is an identifier.
// Anything else is left out without spoiling the pieces beside it.
TEST(ExtraOwnedProducts, OnlyWholeIdentifiersBetweenWhiteSpaceCount)
{
    // It has 32 hexadecimal digits and 4 hyphens, 36 characters in all, so cutting it to 35 leaves
    // one digit too few.
    const char* const id = "5a0f6c2e-1b3d-4e8f-9a7c-0d2e4f6a8b10";
    const struct {
        QString text;
        int found;
    } cases[] = {
        {id, 1},
        {QStringLiteral("{%1}").arg(id), 0}, // in braces
        {QString(id).left(35), 0}, // 31 digits
        {QStringLiteral("  %1\t\n%2  ").arg(id, "7C1E2D3F-4A5B-4C6D-8E7F-901A2B3C4D5E"), 2}, // between blanks, any case
        {QStringLiteral("%1,%1").arg(id), 0}, // not split at commas
        {QString(), 0},
    };
    for (const auto& c : cases) {
        const auto found = client::StaticOwnedProductsFromConfigurationConnector::parse(c.text);
        EXPECT_EQ(found.size(), c.found) << c.text.toStdString();
        // The first identifier is compared only where one is expected, as the other cases have no
        // element to read.
        if (c.found > 0) {
            EXPECT_EQ(found[0], UPID::fromString(id)) << c.text.toStdString();
        }
    }
}

// The engine, the scan and the model belong to the fixture, while each test makes its checks and
// connectors as locals. These refer to the fixture's objects and are destroyed before them.
class OwnedProducts : public FacadeFixture {
protected:
    FakeEasyPAL easyPal;
    NoScan scan;
    client::OwnedProductsModel model;
};

TEST_F(OwnedProducts, TheDemoAccountsProductsAndTheConfiguredOnesMeetInTheModel)
{
    // Only grainfield is given a product number. The account also owns lowtide, which the engine
    // does not know, so both outcomes of the lookup are covered.
    FakeProduct known;
    known.snpid = 0x123;
    easyPal.setProduct(UPID::fromString(grainfield), known);
    FakeProduct bundle;
    bundle.bundleMembers = {cataloguetest::upid(10), cataloguetest::upid(11)};
    easyPal.setProduct(cataloguetest::upid(9), bundle);

    client::ApiOwnedProductsCheck apiCheck(*api, easyPal);
    client::StaticOwnedProductsCheck staticCheck;
    // The products are listed in the order of the checks given here, not in the order they arrive:
    // the configured ones come first in time but stand behind the account's below.
    client::OwnedProductsConnector connector(easyPal, model, {&apiCheck, &staticCheck}, scan);
    // Both connectors must exist before the configuration changes, as the change runs through the
    // static check into the model and is tested right after, without waiting.
    client::StaticOwnedProductsFromConfigurationConnector fromConfiguration(staticCheck, *configuration);
    configuration->setAdditionalOwnedUpids(QString::fromStdString(cataloguetest::upid(9).toString()));
    // The configuration names only product 9. The model shows 10 and 11 in its place and not the
    // bundle itself.
    EXPECT_EQ(upidsOf(model.products()), (std::vector<UPID>{cataloguetest::upid(10), cataloguetest::upid(11)}))
        << "a bundle stands for its members";

    signIn();
    QSignalSpy refreshing(&apiCheck, &client::OwnedProductsCheck::refreshingChanged);
    QSignalSpy finished(&apiCheck, &client::OwnedProductsCheck::finished);
    apiCheck.start();
    EXPECT_TRUE(apiCheck.isRefreshing());
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).value<client::OwnedProductsCheck::Status>(), client::OwnedProductsCheck::Success);
    // Refreshing goes to true at the start and to false at the end, which makes two changes.
    EXPECT_EQ(refreshing.count(), 2);
    EXPECT_EQ(upidsOf(model.products()),
        (std::vector<UPID>{UPID::fromString(grainfield), UPID::fromString(lowtide), cataloguetest::upid(10),
            cataloguetest::upid(11)}));
    EXPECT_EQ(model.snpid(UPID::fromString(grainfield)), 0x123u);
    EXPECT_EQ(model.snpid(UPID::fromString(lowtide)), 0u) << "not known to the engine";
    EXPECT_TRUE(model.owns(UPID::fromString(lowtide)));

    // Signed out while the answer is on its way: it must not bring the products back.
    apiCheck.start();
    // The reset takes away what the first retrieval brought as well, so the model goes from four
    // products back to the two configured ones.
    apiCheck.reset();
    // The first retrieval was recorded too, hence 2. Waiting for the late answer and then letting
    // the events settle matters, since a check made earlier would pass before the answer could do
    // harm.
    ASSERT_TRUE(waitFor([&] { return recorder->count("ownedProductsResult") == 2; }));
    settle();
    EXPECT_EQ(upidsOf(model.products()), (std::vector<UPID>{cataloguetest::upid(10), cataloguetest::upid(11)}));
}

// A failure is reported through the same finished signal as a success, so a caller waiting for the
// end is not left hanging.
TEST_F(OwnedProducts, AFailedRetrievalEndsTheCheckAndKeepsWhatWasKnown)
{
    client::ApiOwnedProductsCheck apiCheck(*api, easyPal);
    client::OwnedProductsConnector connector(easyPal, model, {&apiCheck}, scan);
    QSignalSpy finished(&apiCheck, &client::OwnedProductsCheck::finished);
    apiCheck.start(); // not signed in: the service refuses
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).value<client::OwnedProductsCheck::Status>(), client::OwnedProductsCheck::Failure);
    EXPECT_FALSE(apiCheck.isRefreshing());
    // A failure is not taken for an empty list: the model still says that the owned products are
    // not known.
    EXPECT_FALSE(model.isKnown());
}
