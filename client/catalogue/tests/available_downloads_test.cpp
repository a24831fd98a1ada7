// The available-downloads connector with the real facade against the development service and a
// scripted engine: URL requests after the first successful scan, the download checks of the demo
// account, install media arriving and leaving, and sign-out.
#include "FacadeFixture.h"

#include "CatalogueFakes.h"

#include "AllProductResourcesRetrieval.h"
#include "ApiOwnedProductsCheck.h"
#include "AvailableDownloadsConnector.h"
#include "ProductInstallationsModel.h"
#include "ILogIn.h"
#include "InstalledProductsModel.h"
#include "InstalledProductsScan.h"
#include "LogInConnector.h"
#include "OwnedProductsConnector.h"
#include "OwnedProductsModel.h"
#include "PALDownloadCheck.h"
#include "ProductDownloadsModel.h"
#include "RealRelevantProductsModel.h"
#include "IVolumeMonitor.h"
#include "RpcRequestHandler.h"
#include "views/GlobalRefresh.h"
#include "LogModel.h"

#include "oslayer/HostPath.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace facadetest;
using cataloguetest::FakeEasyPAL;
using cataloguetest::FakeProduct;
using cataloguetest::FakeUpdate;
using cataloguetest::SettableLogIn;
using client::LogInModel;
using client::ProductDownload;
using zel::commons::DownloadID;
using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// Drives the connector with hand-fired signals in place of real scans and media: a test fills the
// fakes, fires a scan result, a login state or a medium, then reads the download records, signal
// spies and counters. The fixture wires four download checks, the ownership check and the refresh
// around shared models, so one event can spread through several of them. Effects of the fakes'
// signals are checked at once, while answers from the service are awaited with waitFor. A scan's
// product list must be set before its end is fired, since listeners may read it as soon as the
// signal arrives.
class ScriptedScan : public client::InstalledProductsScan {
public:
    bool isRefreshing() const override { return false; }
    client::InstalledProductsList installedProducts() const override { return products; }
    // Does nothing, so a refresh that asks for a scan gets no result by itself; the test decides
    // when a scan ends, and how, through end().
    void refresh() override {}
    void scanProduct(const UPID&) override {}
    void end(Status status) { emit finished(status); }
    client::InstalledProductsList products;
};

class RecordingVolumes : public client::IVolumeMonitor {
public:
    int lockedVolumeCount() const override { return 0; }
    void checkAllVolumes() override {}
    void forgetMedia() override { ++forgets; }
    void connectMedium(const client::MediaDescriptorInfo& medium) { emit mediaConnected(medium); }
    void removeMedium(const client::MediaDescriptorInfo& medium) { emit mediaRemoved(medium); }
    // Counts the calls to forgetMedia, so that a test can tell one call at sign-out from none or
    // several.
    int forgets = 0;
};

} // namespace

// Models and fakes are plain members, while the objects that hold on to them are pointers, so
// SetUp and TearDown control the order in which those come and go.
class AvailableDownloads : public FacadeFixture {
protected:
    // The base runs first because the objects built here dereference its api. Each later step
    // takes objects from earlier ones: the refresh needs the checks and resources, and the
    // connector needs the refresh.
    void SetUp() override
    {
        FacadeFixture::SetUp();
        logInConnector = std::make_unique<client::LogInConnector>(logInModel, logIn, daemonModel, daemonLogIn);
        // The position in this list matters as much as the kind: the refresh and the connector
        // both take the checks by index, in the same order. Index 2, of kind 1, is the one that
        // finds full products; kind 2 yields updates.
        for (int kind : {2, 2, 1, 3})
            checks.push_back(std::make_unique<client::PALDownloadCheck>(easyPal, *api, kind));
        ownedCheck = std::make_unique<client::ApiOwnedProductsCheck>(*api, easyPal);
        ownedConnector = std::make_unique<client::OwnedProductsConnector>(
            easyPal, owned, QList<client::OwnedProductsCheck*>{ownedCheck.get()}, scan);
        resources = std::make_unique<client::AllProductResourcesRetrieval>(*api);
        refresh = std::make_unique<client::GlobalRefresh>(
            scan, *checks[0], *checks[1], *checks[2], *checks[3], *ownedCheck, *resources, relevant);
        connector = std::make_unique<client::AvailableDownloadsConnector>(*api, easyPal, scan, downloads, *checks[0],
            *checks[1], *checks[2], *checks[3], *ownedCheck, owned, volumes, log, *refresh, logInModel, rpc, relevant);
    }
    // Destroys in exactly the reverse order of SetUp, so that nothing outlives an object it was
    // given by reference. The base goes last because the checks and the connector were built on
    // its api.
    void TearDown() override
    {
        connector.reset();
        refresh.reset();
        resources.reset();
        ownedConnector.reset();
        ownedCheck.reset();
        checks.clear();
        logInConnector.reset();
        FacadeFixture::TearDown();
    }

    // True when none of the four download checks nor the ownership check is running. That also
    // holds before any of them has started, so a wait must combine it with a result, such as the
    // expected number of records.
    bool checksIdle() const
    {
        for (const auto& check : checks)
            if (check->isRefreshing)
                return false;
        return !ownedCheck->isRefreshing();
    }

    FakeEasyPAL easyPal;
    ScriptedScan scan;
    client::ProductDownloadsModel downloads;
    // Handed to the relevant-products model and to nothing else here, so a finished scan never
    // reaches it and it stays empty.
    client::InstalledProductsModel installed;
    client::ProductInstallationsModel installations;
    // Takes the three models above in its initialiser, so they must stay declared before it:
    // members are constructed in declaration order.
    client::RealRelevantProductsModel relevant{downloads, installed, installations};
    client::OwnedProductsModel owned;
    RecordingVolumes volumes;
    client::LogModel log;
    LogInModel logInModel;
    SettableLogIn logIn;
    LogInModel daemonModel;
    SettableLogIn daemonLogIn;
    std::unique_ptr<client::LogInConnector> logInConnector;
    client::RpcRequestHandler rpc;
    std::vector<std::unique_ptr<client::PALDownloadCheck>> checks;
    std::unique_ptr<client::ApiOwnedProductsCheck> ownedCheck;
    std::unique_ptr<client::OwnedProductsConnector> ownedConnector;
    std::unique_ptr<client::AllProductResourcesRetrieval> resources;
    std::unique_ptr<client::GlobalRefresh> refresh;
    std::unique_ptr<client::AvailableDownloadsConnector> connector;
};

TEST_F(AvailableDownloads, AHeldUrlIsHandledOnceAfterTheFirstSuccessfulScan)
{
    std::vector<UPID> added;
    // Connected before the URL arrives, so an emission that came too early would be recorded and
    // fail the first expectation.
    QObject::connect(&rpc, &client::RpcRequestHandler::addProductWithUpid, [&](UPID upid) { added.push_back(upid); });
    QSignalSpy volumeMonitor(connector.get(), &client::AvailableDownloadsConnector::startVolumeMonitor);
    rpc.handleUrl(QStringLiteral("velmora-orvane://v1/add_product?upid=%1").arg(grainfield));
    // A failed scan must neither release the held URL nor start the volume monitor; both keep
    // waiting for a success.
    scan.end(client::InstalledProductsScan::Failure);
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(volumeMonitor.count(), 0);
    scan.end(client::InstalledProductsScan::Success);
    EXPECT_EQ(added, std::vector<UPID>{UPID::fromString(grainfield)});
    EXPECT_EQ(volumeMonitor.count(), 1);
    // A second success finds nothing held: the list stays at one product and the monitor's start
    // signal is not repeated.
    scan.end(client::InstalledProductsScan::Success);
    EXPECT_EQ(added.size(), 1u);
    EXPECT_EQ(volumeMonitor.count(), 1);
    settle();
}

TEST_F(AvailableDownloads, TheDemoAccountsDownloadsBecomeRecordsAndGoAtSignOut)
{
    // Lowtide is installed at 1.0.0 and is offered 1.1.0, so it should give an update; grainfield
    // has no installed version and should give a full product.
    FakeProduct lowtideProduct;
    lowtideProduct.installed = VersionNumber::fromString("1.0.0");
    easyPal.setProduct(UPID::fromString(lowtide), lowtideProduct);
    easyPal.setProduct(UPID::fromString(grainfield), FakeProduct());
    easyPal.addUpdate({DownloadID(101), UPID::fromString(grainfield), "Grainfield", VersionNumber::fromString("2.0.0"), 5000, 1});
    easyPal.addUpdate({DownloadID(102), UPID::fromString(lowtide), "Lowtide Update", VersionNumber::fromString("1.1.0"), 300, 2});
    // The engine lists this one too, but its product is neither in the scan nor set up in the
    // engine. It shows that a record is made for products a check asked about, not for whatever
    // the engine lists.
    easyPal.addUpdate({DownloadID(103), cataloguetest::upid(77), "Not asked for", VersionNumber::fromString("1.0.0"), 1, 1});
    client::InstalledProduct entry;
    entry.upid = UPID::fromString(lowtide);
    entry.version = VersionNumber::fromString("1.0.0");
    scan.products = {entry};

    signIn();
    logIn.set(LogInModel::authenticated);
    // Ownership is known before the scan succeeds, so the outcome does not depend on which of the
    // two happens to arrive last.
    ASSERT_TRUE(waitFor([&] { return owned.isKnown(); }));
    scan.end(client::InstalledProductsScan::Success);
    // Two of the engine's three entries are expected. The count is needed beside the idle test,
    // which could be true before the checks have begun.
    ASSERT_TRUE(waitFor([&] { return checksIdle() && downloads.downloads().size() == 2; }));

    const auto full = downloads.download(DownloadID(101));
    EXPECT_EQ(full->type, ProductDownload::FullProduct);
    EXPECT_EQ(full->displayName, "Grainfield");
    EXPECT_EQ(full->installerSize, 5000u);
    const auto update = downloads.download(DownloadID(102));
    EXPECT_EQ(update->type, ProductDownload::Update);
    EXPECT_EQ(update->version, VersionNumber::fromString("1.1.0"));
    // Looking up an unknown id still gives something that can be dereferenced; the invalid
    // downloadId is what marks it as absent.
    EXPECT_FALSE(downloads.download(DownloadID(103))->downloadId.isValid()) << "a product no check asked about";
    EXPECT_FALSE(easyPal.documents().empty()) << "the service's answers reached the engine";
    ASSERT_EQ(easyPal.lastInstalled().size(), 1u);
    EXPECT_EQ(easyPal.lastInstalled()[0].second, VersionNumber::fromString("1.0.0"));
    EXPECT_EQ(relevant.notInstalled().size(), 1);
    EXPECT_EQ(relevant.updatable().size(), 0) << "the installed-products model has not heard of the scan";

    // Sign-out takes effect within this call, so the expectations below follow without a wait. It
    // drops the account's full product 101 but keeps update 102.
    logIn.set(LogInModel::notAuthenticated);
    EXPECT_EQ(volumes.forgets, 1);
    EXPECT_FALSE(owned.isKnown());
    EXPECT_FALSE(downloads.download(DownloadID(101))->downloadId.isValid()) << "the next user must not see it";
    EXPECT_TRUE(downloads.download(DownloadID(102))->downloadId.isValid()) << "updates belong to the machine";
    settle();
}

TEST_F(AvailableDownloads, MetadataTheEngineRefusesIsSkippedAndAFacadeFailureEndsTheCheck)
{
    easyPal.refuseEverything = true;
    easyPal.addUpdate({DownloadID(201), UPID::fromString(grainfield), "Grainfield", VersionNumber::fromString("2.0.0"), 1, 1});
    // Used directly, without a scan or the connector starting it, so each run below is one that
    // this test began.
    client::PALDownloadCheck& fullProducts = *checks[2];
    QSignalSpy finished(&fullProducts, &client::PALDownloadCheck::finished);
    QSignalSpy found(&fullProducts, &client::PALDownloadCheck::downloadsFound);
    // The empty version number stands beside the product because none of it is installed.
    fullProducts.setProducts({{UPID::fromString(grainfield), VersionNumber()}});

    fullProducts.refresh(); // not signed in: the service refuses every product
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).value<client::PALDownloadCheck::Status>(), client::PALDownloadCheck::Failure);
    EXPECT_FALSE(fullProducts.isRefreshing);

    signIn();
    fullProducts.refresh();
    // The spy keeps counting across runs, so the second run is the one that brings the count to 2,
    // and its results are at index 1.
    ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
    EXPECT_EQ(finished.at(1).at(0).value<client::PALDownloadCheck::Status>(), client::PALDownloadCheck::Success);
    // Two emissions after two runs mean that the failed run reported its downloads as well, so a
    // listener cannot take this signal as a sign of success.
    ASSERT_EQ(found.count(), 2);
    EXPECT_EQ(found.at(1).at(0).value<client::ProductDownloadList>().size(), 1) << "the engine's list is read all the same";

    // A disabled check ignores refresh() altogether, so it does not even become busy for a moment.
    fullProducts.setDisabled(true);
    fullProducts.refresh();
    EXPECT_FALSE(fullProducts.isRefreshing);
    settle();
}

TEST_F(AvailableDownloads, InstallMediaAddTheirInstallersAndTakeThemAwayAgain)
{
    FakeProduct bundle;
    bundle.name = "Keystone Studio";
    easyPal.setProduct(cataloguetest::upid(50), bundle);
    FakeProduct member;
    member.name = "Keystone Piano";
    easyPal.setProduct(cataloguetest::upid(51), member);
    const QString volumeRoot = QString::fromStdString(*zel::os::toHostPath("C:\\"));
    // The environment variable must be set. This folder lies beside the volume's root, where the
    // climbing path below ends up.
    const QString outside = QString::fromLocal8Bit(std::getenv("ZEL_SYSTEM_ROOT")) + "/outside";
    ASSERT_TRUE(QDir().mkpath(volumeRoot + "/Installers"));
    ASSERT_TRUE(QDir().mkpath(outside));
    // Real files are made both inside and outside the volume, so a path leading outside is turned
    // down for where it leads and not because nothing is there.
    for (const QString& file : {volumeRoot + "/Installers/setup.exe", outside + "/setup.exe"}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(outside, volumeRoot + "/Link"));

    client::MediaDescriptorInfo medium;
    medium.volume = "C:/";
    medium.bundleUpid = cataloguetest::upid(50);
    medium.bundleVersion = VersionNumber::fromString("5.0.0");
    // Only the first path should count. The second climbs out through "..", the third and fourth
    // are absolute, the fourth even naming the same file as the first, and the fifth leaves
    // through the link although its text looks harmless.
    for (const wchar_t* path : {L"Installers/setup.exe", L"Installers/../../outside/setup.exe", L"/etc/passwd",
             L"C:\\Installers\\setup.exe", L"Link/setup.exe"})
        medium.localArtifacts.append({cataloguetest::upid(51), VersionNumber::fromString("5.1.0"), path});

    // Set up before the medium arrives, so the single message counted at the end also shows that
    // connecting logs nothing.
    QSignalSpy logged(&log, &client::LogModel::logged);
    volumes.connectMedium(medium);
    const auto records = downloads.downloads();
    ASSERT_EQ(records.size(), 1) << "only the installer inside the volume";
    EXPECT_TRUE(records[0].isFromMedia);
    EXPECT_EQ(records[0].state, ProductDownload::Complete);
    // The volume "C:/" joined with the relative artifact path, kept in Windows form and not as the
    // host path.
    EXPECT_EQ(records[0].installerPath, "C:/Installers/setup.exe");
    EXPECT_EQ(records[0].version, VersionNumber::fromString("5.1.0"));
    // The base version is the bundle's 5.0.0, while the version above is the artifact's own 5.1.0.
    EXPECT_EQ(records[0].baseVersion, VersionNumber::fromString("5.0.0"));
    EXPECT_EQ(records[0].displayName, "Keystone Piano");
    EXPECT_EQ(records[0].mediaName, "Keystone Studio") << "the medium is known by its bundle's name";
    EXPECT_EQ(downloads.mediaDownload(cataloguetest::upid(51))->downloadId, records[0].downloadId);

    volumes.removeMedium(medium);
    EXPECT_TRUE(downloads.downloads().isEmpty());
    ASSERT_EQ(logged.count(), 1);
    const auto message = logged.at(0).at(0).value<client::LogMessage>();
    EXPECT_EQ(message.title, "Keystone Studio hard drive removed");
    // The space at the end belongs to the expected text.
    EXPECT_EQ(message.description, "Your Keystone Studio hard drive was removed. You can reinsert your hard drive at any "
                                   "time to continue installing products. ");
}
