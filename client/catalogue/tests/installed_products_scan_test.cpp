// The installed-products scan over a scripted engine: the order of its engine operations, the
// pending rule, its signals and debug texts, and what it reads of each product.
#include "CatalogueFakes.h"

#include "InstalledProductsModel.h"
#include "InstalledProductsScanConnector.h"
#include "PALInstalledProductsScan.h"
#include "SelfUpdateCheck.h"
#include "startup/TypeRegistrations.h"

#include "oslayer/HostPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace cataloguetest;
using client::InstalledProduct;
using client::InstalledProductsScan;
using client::PALInstalledProductsScan;

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry a reference to
// the fixture. SetUp() empties it, so each test sees its own texts only.
QStringList g_debug;

// Keeps debug texts of the one category the tests check. While it is installed it stands in for
// the previous handler, so other messages are dropped and not printed.
void captureDebug(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg && QString::fromLatin1(context.category) == QLatin1String("InstalledProducts"))
        g_debug << text;
}

// A self-update check that answers at once: start() emits upToDate() before it returns, so a test
// needs no real check to reach the point where the first scan may begin.
class CurrentClient : public client::SelfUpdateCheck {
public:
    Status status() const override { return UpToDate; }
    QString errorMessage() const override { return {}; }
    void start() override { emit upToDate(); }
};

// Holds the application object and the two fakes that every scan here runs on. A test starts a
// scan, then calls finish() once for each engine operation, which lets it look at the state
// between operations.
class ScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_debug.clear();
        // The spies read signal arguments back out of QVariant, which needs the types to be
        // registered before a scan emits anything.
        client::registerMetaTypes();
        previous = qInstallMessageHandler(captureDebug);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    // Ends the oldest engine operation and delivers what the scan hands to its own thread.
    void finish(eError error = ZEL::PA::ERROR_NO_ERROR)
    {
        pal.finish(error);
        // Results reach the scan as posted events. Without this call they would stay queued, and
        // the checks after finish() would see the state from before the operation ended.
        QCoreApplication::processEvents();
    }

    // QCoreApplication keeps references to argc and argv for its whole life. Members are built in
    // declaration order and destroyed in reverse, so these three must stay above application. The
    // name is an array because argv needs writable characters.
    int argc = 1;
    char name[16] = "catalogue";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
    QtMessageHandler previous = nullptr;
    FakePAL pal;
    FakeEasyPAL easyPal;
};

} // namespace

TEST_F(ScanTest, AFullScanLoadsTheProductInfoThenScansEveryProductAndEndsOnce)
{
    FakeProduct installed;
    installed.name = "Grainfield";
    installed.installed = version("1.2.3");
    easyPal.setProduct(upid(1), installed);
    // This product has a name but no installed version, so it must not appear in the list although
    // the engine knows it.
    FakeProduct known;
    known.name = "Not here";
    easyPal.setProduct(upid(2), known);

    PALInstalledProductsScan scan(pal, easyPal);
    QSignalSpy refreshing(&scan, &InstalledProductsScan::refreshingChanged);
    QSignalSpy finished(&scan, &InstalledProductsScan::finished);
    scan.refresh();
    EXPECT_TRUE(scan.isRefreshing());
    // Only the first operation has been started. The scan itself waits for the product info to
    // end, which is why a full scan needs finish() twice.
    EXPECT_EQ(pal.startNames(), QStringList{"infos"});
    finish();
    EXPECT_EQ(pal.startNames(), (QStringList{"infos", "scan all"}));
    EXPECT_EQ(finished.count(), 0);
    finish();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<InstalledProductsScan::Status>(), InstalledProductsScan::Success);
    EXPECT_FALSE(scan.isRefreshing());
    ASSERT_EQ(refreshing.count(), 2);
    EXPECT_TRUE(refreshing.at(0).at(0).toBool());
    EXPECT_FALSE(refreshing.at(1).at(0).toBool());

    const auto products = scan.installedProducts();
    ASSERT_EQ(products.size(), 1) << "installed means a version of the whole product";
    EXPECT_EQ(products[0].upid, upid(1));
    EXPECT_EQ(products[0].version, version("1.2.3"));
    EXPECT_EQ(products[0].name, QStringLiteral("Grainfield"));
    EXPECT_EQ(g_debug, QStringList{"Refreshing installed products"});
}

// The engine names only the older management tool's product as relevant: the products the client
// knows of must be asked about too, and a newly known one brings a new full scan.
TEST_F(ScanTest, AFullScanAlsoAsksAboutTheProductsTheClientKnowsOf)
{
    for (int i : {1, 2, 3}) {
        FakeProduct product;
        product.name = "Product " + std::to_string(i);
        product.installed = version(("1.0." + std::to_string(i)).c_str());
        easyPal.setProduct(upid(i), product);
    }
    // Limits what the full scan gets from the engine to product 2, so product 1 can only enter the
    // list through the known products.
    easyPal.setRelevant({upid(2)});
    std::vector<zel::commons::UPID> known{upid(1), upid(2), upid(9)}; // 9: not installed
    PALInstalledProductsScan scan(pal, easyPal);
    // The callback captures known by reference, so the later push_back is visible to the scan
    // without setting the callback again.
    scan.setKnownProducts([&] { return known; });
    const auto listed = [&] {
        std::vector<zel::commons::UPID> upids;
        for (const auto& product : scan.installedProducts())
            upids.push_back(product.upid);
        return upids;
    };

    scan.refresh();
    finish();
    finish();
    // The engine's own product comes first, then the known ones not yet listed, in their order.
    // Product 2 is in both sources but appears once, and product 9 is left out because it is not
    // installed.
    EXPECT_EQ(listed(), (std::vector<zel::commons::UPID>{upid(2), upid(1)}));

    // Product 9 is still known and still not installed, yet it has been asked about already, so it
    // does not count as new.
    scan.knownProductsChanged(); // nothing new: no scan
    EXPECT_EQ(pal.starts.size(), 2u);
    known.push_back(upid(3));
    scan.knownProductsChanged();
    EXPECT_EQ(pal.startNames(), (QStringList{"infos", "scan all", "infos"}));
    finish();
    finish();
    EXPECT_EQ(listed(), (std::vector<zel::commons::UPID>{upid(2), upid(1), upid(3)}));
}

TEST_F(ScanTest, RefreshesDuringAScanGiveExactlyOneMoreScan)
{
    PALInstalledProductsScan scan(pal, easyPal);
    QSignalSpy finished(&scan, &InstalledProductsScan::finished);
    QSignalSpy refreshing(&scan, &InstalledProductsScan::refreshingChanged);
    scan.refresh();
    scan.refresh();
    scan.refresh();
    scan.scanProduct(upid(5)); // covered by the pending full scan
    // The first call ends the product-info load. The second ends the scan, which reports finished
    // and starts the pending one within the same step, so its "infos" is already in the list
    // below.
    finish();
    finish();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(scan.isRefreshing()) << "the pending scan runs at once";
    EXPECT_EQ(pal.startNames(), (QStringList{"infos", "scan all", "infos"}));
    finish();
    finish();
    EXPECT_EQ(finished.count(), 2);
    EXPECT_FALSE(scan.isRefreshing());
    // Two full scans of two operations each; the product scan asked for in between adds none.
    EXPECT_EQ(pal.starts.size(), 4u);
    EXPECT_EQ(refreshing.count(), 2) << "refreshing stays true across the pending scan";
    const QString delayed = "Refreshing installed products delayed, because it's already refreshing right now";
    EXPECT_EQ(g_debug.count(delayed), 2);
    // count() matches whole entries, so the two longer "delayed" texts, which begin with the same
    // words, are not part of these three.
    EXPECT_EQ(g_debug.count("Refreshing installed products"), 3);
}

TEST_F(ScanTest, ASingleProductScanUpdatesOnlyThatProduct)
{
    FakeProduct one;
    one.installed = version("1.0.0");
    easyPal.setProduct(upid(1), one);
    PALInstalledProductsScan scan(pal, easyPal);
    scan.refresh();
    finish();
    finish();
    ASSERT_EQ(scan.installedProducts().size(), 1);

    // Both products change after the full scan, but only product 2 is scanned. Product 1 must
    // therefore keep 1.0.0 in the list although the engine would now say 1.5.0.
    FakeProduct two;
    two.installed = version("2.0.0");
    easyPal.setProduct(upid(2), two);
    one.installed = version("1.5.0");
    easyPal.setProduct(upid(1), one);
    QSignalSpy finished(&scan, &InstalledProductsScan::finished);
    scan.scanProduct(upid(2));
    scan.scanProduct(upid(2)); // asked again while it runs: one more scan
    scan.scanProduct(upid(2)); // noted once
    // No operation has been ended since scanProduct(), so the product scan starts directly,
    // without a product-info load before it. That is why one finish() completes it.
    EXPECT_EQ(pal.startNames().last(), "scan " + QString::fromStdString(upid(2).toString()));
    finish();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(scan.isRefreshing());
    finish();
    EXPECT_EQ(finished.count(), 2);
    EXPECT_FALSE(scan.isRefreshing());
    const auto products = scan.installedProducts();
    ASSERT_EQ(products.size(), 2);
    EXPECT_EQ(products[0].version, version("1.0.0")) << "the other product was not read again";
    EXPECT_EQ(products[1].upid, upid(2));
}

TEST_F(ScanTest, ARefusedOrFailedScanEndsWithFailure)
{
    PALInstalledProductsScan scan(pal, easyPal);
    QSignalSpy finished(&scan, &InstalledProductsScan::finished);
    // The fake now refuses to start an operation. Nothing will ever end in that case, so the scan
    // must report Failure from within refresh() itself, as the check without a finish() shows.
    pal.refuse = ZEL::PA::ERROR_ENGINE_BUSY;
    scan.refresh();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<InstalledProductsScan::Status>(), InstalledProductsScan::Failure);
    EXPECT_FALSE(scan.isRefreshing());

    // A refresh after the refusal must run normally, which shows that the failed start left no
    // scan marked as running.
    pal.refuse = ZEL::PA::ERROR_NO_ERROR;
    scan.refresh();
    finish(ZEL::PA::ERROR_FILE_ACCESS); // a failed product-info load does not stop the scan
    finish(ZEL::PA::ERROR_OPERATION_FAILED);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(1).at(0).value<InstalledProductsScan::Status>(), InstalledProductsScan::Failure);
}

TEST_F(ScanTest, FolderStates)
{
    // The scan is given Windows paths, while the folders must exist on the machine running the
    // test. toHostPath() gives the place that stands for "C:\", and the folders are made below it.
    const QString root = QString::fromStdString(*zel::os::toHostPath("C:\\"));
    ASSERT_TRUE(QDir(root).mkpath("Content/Good"));
    ASSERT_TRUE(QDir(root).mkpath("Apps/Good"));
    // The expected states are 0 for a folder that exists or a path that is empty, and 2 for a path
    // that is set but has no folder. In the third row the engine says 2 for an existing content
    // folder and the result is still 0.
    const struct {
        const char* content;
        std::int32_t engineSays;
        const char* app;
        const char* vst;
        std::int32_t contentState, appState, vstState;
    } cases[] = {
        {"C:\\Content\\Good\\", 0, "C:\\Apps\\Good\\", "", 0, 0, 0},
        {"C:\\Content\\Gone\\", 0, "C:\\Apps\\Gone\\", "C:\\Vst\\Gone\\", 2, 2, 2},
        {"C:\\Content\\Good\\", 2, "", "", 0, 0, 0}, // the engine's file check refuses any folder: not asked
        {"", 0, "", "", 0, 0, 0}, // nothing set is nothing broken
    };
    for (const auto& c : cases) {
        FakeProduct product;
        product.installed = version("1.0.0");
        product.contentDir = c.content;
        product.contentLocationState = c.engineSays;
        // Entry 1 is reported as the application folder and entry 2 as the VST folder. No 64-bit
        // VST folder is set, so its state must be 0 in each case.
        product.installDirs = {{1, c.app}, {2, c.vst}};
        easyPal.setProduct(upid(1), product);
        // A new scan for each case starts with an empty list, so no state can carry over from the
        // row before.
        PALInstalledProductsScan scan(pal, easyPal);
        scan.scanProduct(upid(1));
        finish();
        const auto products = scan.installedProducts();
        ASSERT_EQ(products.size(), 1);
        EXPECT_EQ(products[0].contentDirState, c.contentState) << c.content << " " << c.engineSays;
        EXPECT_EQ(products[0].installDirState, c.appState) << c.app;
        EXPECT_EQ(products[0].installDirVstState, c.vstState) << c.vst;
        EXPECT_EQ(products[0].installDirVst64State, 0);
    }
}

TEST_F(ScanTest, TheListenerIsUnregisteredWhenTheScanGoes)
{
    auto scan = std::make_unique<PALInstalledProductsScan>(pal, easyPal);
    // Converted to the base pointer while the object is alive, since that is the address it was
    // registered under. After reset() it serves only as a key to look up and must not be
    // dereferenced.
    ZEL::PA::ClientBase* listener = scan.get();
    scan.reset();
    EXPECT_EQ(pal.unregistered.count(listener), 1u);
}

TEST_F(ScanTest, TheConnectorHandsEachScansListToTheModelAndTheCurrentClientStartsTheFirstScan)
{
    FakeProduct one;
    one.installed = version("1.0.0");
    easyPal.setProduct(upid(1), one);
    CurrentClient selfUpdate;
    PALInstalledProductsScan scan(pal, easyPal);
    client::InstalledProductsModel model;
    // Declared after the scan, the check and the model it connects, so it is destroyed before
    // them.
    client::InstalledProductsScanConnector connector(scan, selfUpdate, model);
    QSignalSpy changed(&model, &client::InstalledProductsModel::productsChanged);

    // Nothing here calls refresh(): the connector does so when upToDate() arrives. Events are
    // processed next so that the scan has started even if that step is queued.
    selfUpdate.start();
    QCoreApplication::processEvents();
    ASSERT_EQ(pal.startNames(), QStringList{"infos"});
    finish();
    finish();
    // Two engine operations make one scan and so one change of the model, which carries the whole
    // list. The model counts as known from then on.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<client::InstalledProductsList>().size(), 1);
    EXPECT_TRUE(model.isKnown());
}
