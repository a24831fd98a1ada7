// The products model, the relevant products and the resources retrieval with its connector.
#include "FacadeFixture.h"

#include "CatalogueFakes.h"

#include "AllProductResourcesRetrieval.h"
#include "ProductInstallationsModel.h"
#include "ILogIn.h"
#include "InstalledProductsModel.h"
#include "LogInConnector.h"
#include "ProductDownloadsModel.h"
#include "ProductInfoDownload.h"
#include "ProductResourcesRetrievalConnector.h"
#include "ProductsModel.h"
#include "RealRelevantProductsModel.h"

#include <QSignalSpy>

using namespace facadetest;
using cataloguetest::FakeEasyPAL;
using cataloguetest::FakeProduct;
using cataloguetest::SettableLogIn;
using cataloguetest::upid;
using client::LogInModel;
using client::ProductDownload;

namespace {

// A download whose start fetches nothing. A test calls arrive to emit downloadFinished itself, so
// it decides when a result comes and which status it carries.
class NoProductInfo : public client::ProductInfoDownload {
public:
    void start() override {}
    void arrive(DownloadStatus status) { emit downloadFinished(status); }
};

} // namespace

// The three products differ in the fields that decide the flags: the second has another company
// and the library type, the third has members. The checks go by position, so they also need the
// list to come in the order 1, 2, 3.
TEST(ProductsModel, DisplayDataBundlesLibrariesAndOtherMakers)
{
    FakeEasyPAL easyPal;
    FakeProduct own;
    own.name = "Grainfield";
    own.vendor = "Velmora";
    own.type = 8;
    easyPal.setProduct(upid(1), own);
    FakeProduct oem;
    oem.name = "Partner Strings";
    oem.company = "Partner";
    oem.type = client::kContentLibraryProductType;
    easyPal.setProduct(upid(2), oem);
    FakeProduct bundle;
    bundle.name = "Keystone Studio";
    bundle.company = "Velmora";
    bundle.bundleMembers = {upid(1), upid(2)};
    easyPal.setProduct(upid(3), bundle);

    client::ProductsModel model(easyPal);
    QSignalSpy changed(&model, &client::ProductsModel::productsChanged);
    // The list is built on refresh and announced once for the whole of it, not once for each of
    // the three products.
    model.refresh();
    ASSERT_EQ(changed.count(), 1);
    const auto products = model.products();
    ASSERT_EQ(products.size(), 3);
    EXPECT_EQ(products[0].name, "Grainfield");
    EXPECT_FALSE(products[0].isOem);
    EXPECT_FALSE(products[0].isContentLibrary());
    EXPECT_TRUE(products[1].isOem);
    EXPECT_TRUE(products[1].isContentLibrary());
    EXPECT_FALSE(products[1].isBundle);
    EXPECT_TRUE(products[2].isBundle);
    // The members are compared as a list, so they must keep the order they were given in.
    EXPECT_EQ(products[2].bundleMembers, (std::vector<zel::commons::UPID>{upid(1), upid(2)}));
}

// The engine names only the older tool's products as relevant; an owned product still gets its
// vendor for the detail panel, once however often it is known.
TEST(ProductsModel, KnownProductsBesideTheRelevantOnesHaveTheirDisplayData)
{
    FakeEasyPAL easyPal;
    FakeProduct owned;
    owned.name = "Grainfield";
    owned.vendor = "Velmora";
    easyPal.setProduct(upid(1), owned);
    FakeProduct tool;
    tool.name = "Old Tool";
    easyPal.setProduct(upid(2), tool);
    // With relevant products named, the first refresh lists product 2 alone, although the engine
    // has data for both.
    easyPal.setRelevant({upid(2)});

    client::ProductsModel model(easyPal);
    model.refresh();
    ASSERT_EQ(model.products().size(), 1);

    // The function is asked for its list on the next refresh. Of {1, 2, 1}, product 2 is there
    // already as a relevant one and product 1 is added once, which gives two entries with the
    // relevant one first.
    model.setKnownProducts([] { return std::vector<zel::commons::UPID>{upid(1), upid(2), upid(1)}; });
    model.refresh();
    const auto products = model.products();
    ASSERT_EQ(products.size(), 2);
    EXPECT_EQ(products[0].name, "Old Tool");
    EXPECT_EQ(products[1].name, "Grainfield");
    EXPECT_EQ(products[1].vendor, "Velmora");
}

TEST(RelevantProducts, NotInstalledAndUpdatableWithTheirFlags)
{
    client::ProductDownloadsModel downloads;
    client::InstalledProductsModel installed;
    client::ProductInstallationsModel installations;
    // The relevant products are worked out from these three models. They are filled first here,
    // and reset then builds both lists from what they hold.
    client::RealRelevantProductsModel relevant(downloads, installed, installations);

    // Each record gets a download identifier of its own, so product 3 can have a full product and
    // an update side by side.
    const auto add = [&](std::uint64_t id, int product, ProductDownload::eType type) {
        ProductDownload record;
        record.downloadId = zel::commons::DownloadID(id);
        record.upid = upid(product);
        record.type = type;
        downloads.setDownload(record);
    };
    add(1, 1, ProductDownload::FullProduct); // not installed
    add(2, 2, ProductDownload::PlayerEdition); // not installed
    add(3, 3, ProductDownload::FullProduct); // installed already: not offered as new
    add(4, 3, ProductDownload::Update);
    add(5, 4, ProductDownload::Update); // installed with a broken folder
    add(6, 5, ProductDownload::Update); // not installed: nothing to update
    // Product 3 keeps the default folder state and product 4 is marked as broken. That is the only
    // difference between the two installed products, and it decides the flag of their updates.
    client::InstalledProduct three, four;
    three.upid = upid(3);
    four.upid = upid(4);
    four.installDirVstState = client::InstalledProduct::Broken;
    installed.setProducts({three, four});

    // The spy is made after the models are filled, so the one signal it counts comes from reset.
    QSignalSpy changed(&relevant, &client::RelevantProductsModel::relevantProductsChanged);
    relevant.reset();
    EXPECT_EQ(changed.count(), 1);
    const auto notInstalled = relevant.notInstalled();
    // Of the six records, 1 and 2 end up here and 4 and 5 among the updatable ones. Records 3 and
    // 6 appear in neither list, because a full product needs to be absent and an update needs to
    // be installed.
    ASSERT_EQ(notInstalled.size(), 2);
    EXPECT_EQ(notInstalled[0].upid, upid(1));
    // The value tells the kinds apart: 1 for the full product, 3 for the player edition.
    EXPECT_EQ(notInstalled[0].value, 1);
    EXPECT_EQ(notInstalled[1].value, 3);
    EXPECT_EQ(notInstalled[1].flag, 0);
    const auto updatable = relevant.updatable();
    ASSERT_EQ(updatable.size(), 2);
    EXPECT_EQ(updatable[0].upid, upid(3));
    EXPECT_EQ(updatable[0].flag, 1);
    EXPECT_EQ(updatable[1].upid, upid(4));
    EXPECT_EQ(updatable[1].flag, 0) << "a stored folder is broken";
}

class Resources : public FacadeFixture {};

// The retrieval is driven only through its connector, apart from one direct start that must have
// no effect. The order matters: a product-info file before the sign-in, the sign-in itself, then
// an unchanged and a new file after it.
TEST_F(Resources, TheSignInStartsTheRetrievalAndANewProductInfoFileRepeatsIt)
{
    LogInModel model, daemonModel;
    SettableLogIn logIn, daemonLogIn;
    // The connector carries the state of logIn into the model that the retrieval's connector
    // watches. The daemon's pair is needed to build it but is not changed in this test.
    client::LogInConnector logInConnector(model, logIn, daemonModel, daemonLogIn);
    client::AllProductResourcesRetrieval resources(*api);
    NoProductInfo productInfo;
    client::ProductResourcesRetrievalConnector connector(resources, model, productInfo);
    QSignalSpy retrieved(&resources, &client::ProductResourcesRetrieval::resourcesRetrieved);
    QSignalSpy refreshing(&resources, &client::ProductResourcesRetrieval::refreshingChanged);

    // A new file alone is not enough, the user must be signed in as well.
    productInfo.arrive(client::ProductInfoDownload::NewFile);
    EXPECT_FALSE(resources.isRefreshing()) << "not signed in";

    // The fixture signs in to the service before the model hears of it, because the change to
    // authenticated sends the request at once.
    signIn();
    logIn.set(LogInModel::authenticated);
    EXPECT_TRUE(resources.isRefreshing());
    resources.start(); // already asking: nothing more
    ASSERT_TRUE(waitFor([&] { return retrieved.count() == 1; }));
    EXPECT_FALSE(resources.isRefreshing());
    // One change to true and one to false. A second request from the extra start would show here
    // or in the count of results below.
    EXPECT_EQ(refreshing.count(), 2);
    const auto map = resources.resources();
    // This has to stop the test when the map is empty, since the next line reads its first entry.
    ASSERT_FALSE(map.empty());
    EXPECT_FALSE(map.begin()->second.isEmpty());
    EXPECT_EQ(recorder->count("allResourcesResult"), 1);

    productInfo.arrive(client::ProductInfoDownload::Unchanged);
    EXPECT_FALSE(resources.isRefreshing());
    // Only the status NewFile repeats the retrieval. The spy keeps counting from the first one, so
    // the repeat is complete at 2.
    productInfo.arrive(client::ProductInfoDownload::NewFile);
    EXPECT_TRUE(resources.isRefreshing());
    ASSERT_TRUE(waitFor([&] { return retrieved.count() == 2; }));
}
