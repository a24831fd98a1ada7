// An install medium for real: an ISO image attached through the platform layer arrives as a device
// message through the client's event loop, its installer is offered in the catalogue, the volume stays
// locked while the setup program from it runs, and the offer goes when the image is detached.
#include "FacadeFixture.h"

#include "DeploymentFakes.h"
#include "MediumBytes.h"

#include "ApiOwnedProductsCheck.h"
#include "AllProductResourcesRetrieval.h"
#include "AvailableDownloadsConnector.h"
#include "InstalledProductsModel.h"
#include "LogInModel.h"
#include "OwnedProductsModel.h"
#include "PALDownloadCheck.h"
#include "ProductDownloadsModel.h"
#include "ProductInstallationsModel.h"
#include "ProductReinstallationModel.h"
#include "RealApplicationLocationCheck.h"
#include "RealDeploymentOrchestrator.h"
#include "RealInstallerManager.h"
#include "RealRelevantProductsModel.h"
#include "VolumeMonitor.h"
#include "RpcRequestHandler.h"
#include "startup/DeviceNotificationPump.h"
#include "views/GlobalRefresh.h"
#include "LogModel.h"

#include "Fixtures.h"
#include "gp/Library.h"
#include "oslayer/VirtualDisk.h"

#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace {

namespace client = zel::cloud::client;
namespace fx = zel::installer::fixtures;
using client::test::kArtifact;
using client::test::kBundle;
using zel::commons::UPID;

// The monitor, the catalogue's connector and the installer queue as the client wires them, served
// by the client's device-notification pump.
class InstallMediumArrival : public facadetest::FacadeFixture {
protected:
    // Builds from the bottom up, since each step uses the ones before it: platform library and
    // message pump, product names, monitor and checks, then the connector and at last the
    // installer queue.
    void SetUp() override
    {
        FacadeFixture::SetUp();
        ASSERT_TRUE(ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion,
            ZEL::GP::kLibraryVersion));
        qRegisterMetaType<client::MediaDescriptorInfo>("MediaDescriptorInfo");
        // Created before the monitor and reset after it, so the pump is there for the monitor's
        // whole life.
        pump = std::make_unique<client::DeviceNotificationPump>();
        ASSERT_TRUE(pump->isActive());

        // The two identifiers are the ones writeMedium puts in the descriptor. The bundle's name
        // returns in the log entry on removal, the player's name as the title of the offered
        // download.
        cataloguetest::FakeProduct bundle;
        bundle.name = "Lowtide Bundle";
        easyPal.setProduct(UPID::fromString(kBundle), bundle);
        cataloguetest::FakeProduct player;
        player.name = "Lowtide Player";
        easyPal.setProduct(UPID::fromString(kArtifact), player);
        easyPal.name(UPID::fromString(kArtifact), {"Lowtide Player", "lowtide-player", "Lowtide Player.exe"});

        volumes = std::make_unique<client::VolumeMonitor>();
        // The order counts: the refresh and the connector take the four checks by position, so
        // checks[2] must be the one of kind 1 and checks[3] the one of kind 3.
        for (int kind : {2, 2, 1, 3})
            checks.push_back(std::make_unique<client::PALDownloadCheck>(easyPal, *api, kind));
        ownedCheck = std::make_unique<client::ApiOwnedProductsCheck>(*api, easyPal);
        resources = std::make_unique<client::AllProductResourcesRetrieval>(*api);
        refresh = std::make_unique<client::GlobalRefresh>(
            scan, *checks[0], *checks[1], *checks[2], *checks[3], *ownedCheck, *resources, relevant);
        connector = std::make_unique<client::AvailableDownloadsConnector>(*api, easyPal, scan, downloads, *checks[0],
            *checks[1], *checks[2], *checks[3], *ownedCheck, owned, *volumes, log, *refresh, logInModel, rpc, relevant);
        // A plain pointer for the lambda below, since the unique_ptr itself stays with the
        // fixture.
        client::VolumeMonitor* monitor = volumes.get();
        // Queued, so start() does not run inside the signal but at the next delivery of events.
        // The monitor is also the context object, so the connection ends with it.
        QObject::connect(
            connector.get(), &client::AvailableDownloadsConnector::startVolumeMonitor, monitor,
            [monitor] { monitor->start(); }, Qt::QueuedConnection);
        // section() drops the last part of the path, so ".../work/x" becomes ".../work", the
        // folder handed to the queue.
        installers = std::make_unique<Installers>(easyPal, *configuration,
            QString::fromStdString(fx::hostC("work/x")).section('/', 0, -2), reinstallation);
        // Ties the volume locks to the queue's runs and therefore needs both objects to exist
        // already.
        client::lockMediaDuringInstallations(*installers, *volumes);
    }
    // Members are destroyed only after TearDown has returned, which would be later than
    // terminate() and the base class's TearDown. They are reset by hand for that reason, users
    // before the objects they were built from.
    void TearDown() override
    {
        installers.reset();
        connector.reset();
        refresh.reset();
        resources.reset();
        ownedCheck.reset();
        checks.clear();
        volumes.reset();
        pump.reset();
        ZEL::GP::terminate();
        FacadeFixture::TearDown();
    }

    // The image of a medium: its descriptor, the stand-in setup program and what the program does.
    static bool writeMedium(const std::string& hostPath)
    {
        // Goes into the image beside the setup program. The log named here is the file whose lines
        // the test counts at the end to see how often the program ran.
        const nlohmann::json behaviour = {{"log", "C:\\standin.log"}, {"lock", "C:\\standin.lock"}};
        // The installer's path must equal the archive entry below, otherwise the offer would point
        // to a file that is not on the image.
        const std::string payload = client::test::mediumPayload(true, true, kBundle, "Installers/Setup.exe");
        return fx::writeIso(hostPath,
            {fx::ArchiveEntry("medium.wkm", client::test::descriptor(payload).toStdString()),
                fx::ArchiveEntry("Installers", {}, {}, true), fx::ArchiveEntry("Installers/Setup.exe", fx::standinBytes()),
                fx::ArchiveEntry("Installers/standin.json", behaviour.dump())});
    }

    // The medium's installers among the downloads.
    std::vector<client::ProductDownload> mediaDownloads() const
    {
        // Collects copies, so a result already taken does not change when the medium leaves the
        // model.
        std::vector<client::ProductDownload> found;
        for (const client::ProductDownload& download : downloads.downloads())
            if (download.isFromMedia)
                found.push_back(download);
        return found;
    }

    using Installers = client::RealInstallerManager<zel::installer::Installer>;

    deploytest::FakeScan scan;
    deploytest::NamingEasyPAL easyPal;
    client::ProductDownloadsModel downloads;
    client::InstalledProductsModel installed;
    client::ProductInstallationsModel installations;
    // Built from the three models declared above it; member order is construction order, so it has
    // to stay below them.
    client::RealRelevantProductsModel relevant{downloads, installed, installations};
    client::OwnedProductsModel owned;
    client::ProductReinstallationModel reinstallation{downloads};
    client::LogModel log;
    client::LogInModel logInModel;
    client::RpcRequestHandler rpc;
    // From here on the objects are held by pointer, because they can only be built after the base
    // class's SetUp and have to go in a chosen order.
    std::unique_ptr<client::DeviceNotificationPump> pump;
    std::unique_ptr<client::VolumeMonitor> volumes;
    std::vector<std::unique_ptr<client::PALDownloadCheck>> checks;
    std::unique_ptr<client::ApiOwnedProductsCheck> ownedCheck;
    std::unique_ptr<client::AllProductResourcesRetrieval> resources;
    std::unique_ptr<client::GlobalRefresh> refresh;
    std::unique_ptr<client::AvailableDownloadsConnector> connector;
    std::unique_ptr<Installers> installers;
};

TEST_F(InstallMediumArrival, AnAttachedImageIsOfferedLockedWhileItsSetupRunsAndGoesWhenDetached)
{
    QSignalSpy connected(volumes.get(), &client::IVolumeMonitor::mediaConnected);
    QSignalSpy removed(volumes.get(), &client::IVolumeMonitor::mediaRemoved);
    QSignalSpy logged(&log, &client::LogModel::logged);
    // The monitor listens from the first successful scan of the installed products on.
    scan.finish({});
    // The monitor's start is a queued call, so it happens here. Without this line nobody would be
    // listening yet when the image is attached.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(connected.count(), 0);

    // The host path and "C:\\media\\Lowtide.iso" below name the same file, once for the test's own
    // writing and once for the platform layer.
    ASSERT_TRUE(writeMedium(fx::hostC("media/Lowtide.iso")));
    std::uint32_t error = 0;
    // The handle is kept until the end of the test, because the same object has to detach the
    // image again.
    auto disk = zel::os::VirtualDisk::open("C:\\media\\Lowtide.iso", error);
    ASSERT_TRUE(disk) << error;
    ASSERT_EQ(disk->attach(false), 0u);
    // Nothing asks for a scan: only the device message can bring the medium in.
    ASSERT_TRUE(waitFor([&] { return connected.count() == 1; }));
    const auto medium = connected.at(0).at(0).value<client::MediaDescriptorInfo>();
    EXPECT_EQ(medium.volume, "D:/");
    EXPECT_EQ(medium.bundleUpid, UPID::fromString(kBundle));
    EXPECT_TRUE(medium.locked);

    const std::vector<client::ProductDownload> offered = mediaDownloads();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].upid, UPID::fromString(kArtifact));
    EXPECT_EQ(offered[0].displayName, "Lowtide Player");
    // Nothing has to be downloaded, so the offer is complete at once; its installer path is the
    // volume "D:/" followed by the path from the descriptor.
    EXPECT_EQ(offered[0].state, client::ProductDownload::Complete);
    EXPECT_EQ(offered[0].installerPath, "D:/Installers/Setup.exe");
    EXPECT_EQ(offered[0].mediaVolume, "D:/");

    volumes->checkAllVolumes();
    EXPECT_EQ(connected.count(), 1) << "a known medium is not reported again";
    // The second scan must add neither a signal nor a second offer for the same installer.
    EXPECT_EQ(mediaDownloads().size(), 1u);
    // A program on the image is on a read-only volume.
    EXPECT_EQ(client::RealApplicationLocationCheck("D:\\Installers\\Setup.exe").status(), 1);

    // Each run locks the medium when it starts and frees it when it ends.
    std::vector<int> lockedAtStart;
    // Connected after the locking was set up, and Qt calls slots in the order of their connection,
    // so a lock taken on this signal is already in the count.
    QObject::connect(installers.get(), &client::InstallerManager::started, volumes.get(),
        [&] { lockedAtStart.push_back(volumes->lockedVolumeCount()); });
    QSignalSpy succeeded(installers.get(), &client::InstallerManager::succeeded);
    const client::InstallableArtifact artifact = client::RealDeploymentOrchestrator::makeInstallableArtifact(offered[0]);
    EXPECT_TRUE(artifact.isLocal);
    // Two runs are needed. The medium arrives locked, so a count of 1 at the first start could be
    // left over from the arrival; after that run the count is 0, so the second 1 must be a new
    // lock.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        installers->enqueue({artifact});
        // The spy keeps counting across both runs, hence the comparison with run. The longer limit
        // leaves time for a real process.
        ASSERT_TRUE(waitFor([&] { return succeeded.count() == run; }, 30000));
        // Delivers what is still posted, so that an unlock waiting in the event queue counts as
        // well.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(volumes->lockedVolumeCount(), 0);
    }
    EXPECT_EQ(lockedAtStart, (std::vector<int>{1, 1}));
    // Evidence from the program itself, independent of the queue's signals: one line for each of
    // the two runs.
    const auto runs = fx::logLines(fx::hostC("standin.log"));
    ASSERT_EQ(runs.size(), 2u) << "the setup program on the image ran";

    ASSERT_EQ(disk->detach(), 0u);
    ASSERT_TRUE(waitFor([&] { return removed.count() == 1; }));
    const auto gone = removed.at(0).at(0).value<client::MediaDescriptorInfo>();
    EXPECT_EQ(gone.volume, "D:/");
    EXPECT_FALSE(gone.locked) << "the flag as the last run left it";
    EXPECT_TRUE(mediaDownloads().empty());
    // The spy has listened since the start of the test, so the arrival and both runs have logged
    // nothing; the one entry belongs to the removal.
    ASSERT_EQ(logged.count(), 1);
    EXPECT_EQ(logged.at(0).at(0).value<client::LogMessage>().title, "Lowtide Bundle hard drive removed");
    EXPECT_EQ(volumes->mediaCount(), 0);
    settle();
}

} // namespace
