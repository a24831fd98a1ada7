/*
 * Builds the client's object graph in one pass and, in the primary instance, goes on to start it.
 * The constructor runs buildMembers(), where objects are put on m_members and take references to
 * objects built earlier; the dispatcher made there decides whether startPrimary() follows. Objects
 * passed through worker() or listed as early ones are noted for the worker thread, the rest stay
 * on the GUI thread. Connectors come late and join the signals of finished objects. Nothing counts
 * the references, so a new member must stand after everything it uses, which also makes it go
 * before them.
 */
#include "startup/ClientApplication.h"

#include "commandline/CommandLine.h"
#include "commandline/CommandLineArgumentsPersistor.h"
#include "RpcRequestHandler.h"
#include "Configuration.h"
#include "config/ConfigurationPersistor.h"
#include "config/FeatureTogglesConfiguration.h"
#include "config/FeatureTogglesConfigurationPersistor.h"
#include "config/FeatureTogglesConnector.h"
#include "i18n/Internationalization.h"
#include "singleinstance/PrimaryInstanceDispatcher.h"
#include "ClientBuildSettings.h"
#include "startup/ClientFolders.h"
#include "startup/DeviceNotificationPump.h"
#include "startup/FeatureUsageSummary.h"
#include "startup/FileFunctions.h"
#include "startup/ProcessStart.h"
#include "TemporaryWorkingDirectory.h"
#include "views/DesktopNotifier.h"
#include "window/MainWindow.h"
#include "views/SystemTray.h"
#include "views/GlobalRefresh.h"
#include "LogModel.h"
#include "views/ViewModels.h"
// neighbours
#include "ploom/Application.h"
#include "ApiLogIn.h"
#include "AutoLogInConnector.h"
#include "AvailableDownloadsConnector.h"
#include "ContentInstallationConnector.h"
#include "AlternativeDownloadScheduler.h"
#include "Aria2wDownload.h"
#include "RealContentDeploymentOrchestrator.h"
#include "DeployableProductsAvailableCheck.h"
#include "RealDeploymentOrchestrator.h"
#include "PALInstalledProductsScan.h"
#include "InstallerManagerWithProductsScan.h"
#include "RealOrvaneRpcNotificationServer.h"
#include "ApiOwnedProductsCheck.h"
#include "PALDownloadCheck.h"
#include "PloomLogIn.h"
#include "PloomLogInApplication.h"
#include "RealProductInfoDownload.h"
#include "AllProductResourcesRetrieval.h"
#include "ApiSelfUpdateCheck.h"
#include "RealSelfUpdateDownload.h"
#include "RealSelfUpdateInstallation.h"
#include "VolumeMonitor.h"
#include "WelcomePopupModel.h"
#include "DownloadSchedulerTelemetry.h"
#include "DownloadListModel.h"
#include "DummyHelperToolInstallCheck.h"
#include "InstalledProductsModel.h"
#include "LogInModel.h"
#include "OwnedProductsModel.h"
#include "ProductDownloadsModel.h"
#include "ProductInstallationsModel.h"
#include "ProductReinstallationModel.h"
#include "ProductsModel.h"
#include "RealRelevantProductsModel.h"
#include "RealDiskSpaceChecker.h"
#include "RealStorageInformation.h"
#include "DiskSpaceCalculator.h"
#include "GlobalTelemetry.h"
#include "InstalledProductsScanConnector.h"
#include "InstallerTelemetry.h"
#include "LogInConnector.h"
#include "OVRobotXmlRpcServer.h"
#include "OrvaneRpcNotificationServerConnector.h"
#include "OwnedProductsConnector.h"
#include "EasyPAL.h"
#include "PALLoggerQT.h"
#include "TheRealPAL.h"
#include "ProductDownloadConnector.h"
#include "ProductInfoDownloadConnector.h"
#include "ProductInstallationConnector.h"
#include "ProductRelocationModelConnector.h"
#include "RealContentInstallation.h"
#include "RealProductRelocationModel.h"
#include "ProductRelocationTelemetry.h"
#include "RelocationEventLogger.h"
#include "ProductResourcesRetrievalConnector.h"
#include "ProductsModelConnector.h"
#include "RememberLastLoggedInUsernameConnector.h"
#include "RealApplicationLocationCheck.h"
#include "InstallerCheck.h"
#include "RealInstallerManager.h"
#include "StaticOwnedProductsCheck.h"
#include "StaticOwnedProductsFromConfigurationConnector.h"
#include "SyncDownloadsConnector.h"
#include "TelemetryDownloadEventLogger.h"
#include "TelemetryInstallationEventLogger.h"
#include "TelemetryTROVA.h"
#include "UsageLogModel.h"
#include "VelmoApi.h"
#include "VelmoApiRemoteFeatureTogglesConnector.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>

Q_LOGGING_CATEGORY(lcMembers, "Application.members")

namespace zel::cloud::client {

namespace {

// Base of the single-instance socket names: the dispatcher tries "Orvane_Singleton_0" first and
// "Orvane_Singleton_9" last. Both starts must use the same text, or the second would find the lock
// taken but no socket to send its arguments to.
constexpr char kApplicationName[] = "Orvane";
constexpr char kWorkingDirectoryName[] = ".velmora.tmp";

} // namespace

ClientApplication::ClientApplication(int& argc, char** argv, Front front)
    : QApplication(argc, argv)
    , m_front(front)
    , m_deviceNotifications(std::make_unique<DeviceNotificationPump>())
{
    // A second start builds the full graph too, because isPrimaryInstance() asks a member that is
    // built in here. The QApplication base is complete by now, which the calls to arguments() and
    // applicationFilePath() in there rely on.
    buildMembers();
    if (isPrimaryInstance())
        startPrimary();
}

ClientApplication::~ClientApplication()
{
    // Reads two members of the stack, so it has to come before m_members.clear(). m_telemetry
    // starts out as the global forwarder, so a second start, which sets up no telemetry of its
    // own, has a valid target here too.
    m_telemetry->setFeatureUsage(featureUsageSummary(*m_usageLogModel, *m_configuration));
    // The facade goes with the members; nothing may reach it through the global one afterwards.
    GlobalTelemetry::instance().setTelemetry(nullptr);
    // The stack goes first, from the last built to the first built, then the window, then the view
    // models. The plain pointers in the fields dangle from here on. m_deviceNotifications outlives
    // all of these, since the fields are destroyed after this body.
    m_members.clear();
    m_mainWindow.reset();
    m_viewModels.reset();
}

// Usable from the moment buildMembers() has made the dispatcher until the destructor clears the
// stack.
bool ClientApplication::isPrimaryInstance() const { return m_dispatcher->isPrimaryInstance(); }

// The order of the members is the order of building; the stack destroys them in reverse.
void ClientApplication::buildMembers()
{
    MemberStack& m = m_members;
    // Notes an object for the worker thread and returns the same pointer with its concrete type,
    // so it can wrap a make() call in place. Nothing moves yet: the objects still belong to the
    // GUI thread while they are built and connected. Qt moves only objects without a parent, so a
    // member passed through here must not be given one.
    auto worker = [this](auto* object) {
        m_workerObjects.append(object);
        return object;
    };
    m_robotServer = m.make<zel::robot::OVRobotXmlRpcServer>("OVRobotXmlRpcServer");
    // Stands near the bottom of the stack so that it outlives the objects that are moved onto it.
    // Qt ends the process when a QThread is destroyed while it still runs, so the thread has to be
    // stopped before the stack gets down to this entry.
    m_workerThread = m.make<QThread>("workerThread");
    m_commandLineOptions = m.make<CommandLineOptions>("CommandLineOptions");
    m_settings = m.make<QSettings>("settings");
    m_configuration = m.make<Configuration>("Configuration");
    m_configurationPersistor = m.make<ConfigurationPersistor>("ConfigurationPersistor", m_settings, m_configuration);
    auto* featureToggles = m.make<FeatureTogglesConfiguration>("FeatureTogglesConfiguration");
    auto* featureTogglesPersistor =
        m.make<FeatureTogglesConfigurationPersistor>("FeatureTogglesConfigurationPersistor", *m_settings);
    m_commandLineArgumentsPersistor =
        m.make<CommandLineArgumentsPersistor>("CommandLineArgumentsPersistor", m_settings);
    m_velmoApi = m.make<VelmoApi>("VelmoApi", m_configuration);
    // EasyPAL takes this object and the logger by reference, so both are built before it. Most
    // later members get only the EasyPAL; the installed products scan and the self-update download
    // also take this one directly.
    auto* pal = m.make<TheRealPAL>("TheRealPAL");
    auto* palLogger = m.make<PALLoggerQT>("PALLoggerQT");
    m_easyPal = m.make<EasyPAL>("EasyPAL", *pal, *palLogger);
    auto* notificationServer =
        m.make<RealOrvaneRpcNotificationServer>("RealOrvaneRpcNotificationServer", ZmqPublisher::configuredAddress());
    m_internationalization = m.make<Internationalization>("Internationalization", m_configuration);
    auto* productsModel = worker(m.make<ProductsModel>("ProductsModel", *m_easyPal));
    auto* installedProducts = worker(m.make<InstalledProductsModel>("InstalledProductsModel"));
    auto* productDownloads = worker(m.make<ProductDownloadsModel>("ProductDownloadsModel"));
    m_productDownloads = productDownloads;
    m_installedProducts = installedProducts;
    auto* productInstallations = worker(m.make<ProductInstallationsModel>("ProductInstallationsModel"));
    // The three lists are not passed through worker(), so they stay on the GUI thread, although
    // the connectors that receive them further down are worker objects.
    m_updatesModel = m.make<DownloadListModel>("DownloadListModel updates");
    m_fullProductsModel = m.make<DownloadListModel>("DownloadListModel full products");
    m_installedProductsModel = m.make<DownloadListModel>("DownloadListModel installed products");
    m_logModel = worker(m.make<LogModel>("LogModel"));
    // There are two separate sign-in states of the same type. LogInConnector further down pairs
    // this one with ApiLogIn and the daemon's with PloomLogIn; the notice about an unreachable
    // service looks at this one alone.
    auto* accountLogIn = worker(m.make<LogInModel>("LogInModel account"));
    m_accountLogIn = accountLogIn;
    auto* daemonLogIn = worker(m.make<LogInModel>("LogInModel toolkit daemon"));
    auto* ownedProducts = worker(m.make<OwnedProductsModel>("OwnedProductsModel"));
    m_usageLogModel = m.make<UsageLogModel>("UsageLogModel");
    auto* relevantProducts = worker(m.make<RealRelevantProductsModel>(
        "RealRelevantProductsModel", *productDownloads, *installedProducts, *productInstallations));
    auto* reinstallation = worker(m.make<ProductReinstallationModel>("ProductReinstallationModel", *productDownloads));
    m_productReinstallationModel = reinstallation;
    // Its place among the members decides when it ends; only the primary instance fills it (see startPrimary).
    m_telemetryTrova = m.make<std::unique_ptr<TelemetryTROVA>>("TelemetryTROVA");
    m_applicationLocationCheck = worker(
        m.make<RealApplicationLocationCheck>("RealApplicationLocationCheck", QCoreApplication::applicationFilePath()));
    m_helperToolInstallCheck = worker(m.make<DummyHelperToolInstallCheck>("DummyHelperToolInstallCheck"));
    // Built before the objects that receive its path, so it is destroyed after the product info
    // download, the installer manager and the scheduler.
    m_workingDirectory = m.make<TemporaryWorkingDirectory>(
        "TemporaryWorkingDirectory", QString::fromLatin1(kWorkingDirectoryName));
    const QString workingDirectory = m_workingDirectory->path();
    // The file operations are passed in as functions. Of these, mkpath creates missing parent
    // folders and also succeeds when the folder already exists, while QFile::remove returns false
    // for a file that is not there.
    auto* productInfoDownload = worker(m.make<RealProductInfoDownload>(
        "RealProductInfoDownload", *m_velmoApi,
        *m_settings, workingDirectory, 7200000, 30000, sharedDataDirectory(), userDataDirectory(),
        [](const QString& path) { return QFile::exists(path); }, [](const QString& path) { return QFile::remove(path); },
        [](const QString& source, const QString& target) { return copyOverwriting(source, target); },
        [](const QString& path) { return QDir::root().mkpath(path); }));
    auto* installedScan = worker(m.make<PALInstalledProductsScan>("PALInstalledProductsScan", *pal, *m_easyPal));
    m_installedProductsScan = installedScan;
    // Computes the list anew at each call, so the scan and the products model see the current
    // state without being told of it. Owned products come first, then downloads, and duplicates
    // are kept: owned A and B with downloads B and C give A, B, B, C. The captured models are
    // built before both users and so outlive them.
    const auto knownProducts = [ownedProducts, productDownloads] {
        std::vector<commons::UPID> known;
        for (const OwnedProduct& product : ownedProducts->products())
            known.push_back(product.upid);
        for (const ProductDownload& download : productDownloads->downloads())
            known.push_back(download.upid);
        return known;
    };
    installedScan->setKnownProducts(knownProducts);
    productsModel->setKnownProducts(knownProducts);
    // Tells the scan that the result of knownProducts has changed. This connection covers the
    // owned products; a new download appears in the list at the next call but raises no signal
    // here. Qt picks direct or queued delivery when the signal is emitted, so connecting before
    // the move to the worker thread does no harm.
    connect(ownedProducts, &OwnedProductsModel::ownedProductsChanged, installedScan,
        &PALInstalledProductsScan::knownProductsChanged);
    auto* installer = worker(m.make<RealInstallerManager<>>(
        "RealInstallerManager", *m_easyPal, *m_configuration, workingDirectory, *reinstallation));
    // A local copy of the pointer, so that the check below captures it by value instead of
    // capturing this. The download location is asked for at each check, so a changed setting takes
    // effect at once.
    Configuration* configuration = m_configuration;
    // No installer runs with other bytes than the catalogue checked when it downloaded them.
    installer->setInstallerCheck([productDownloads, configuration](const InstallableArtifact& artifact) {
        return installerMatchesItsDownload(artifact, *productDownloads, configuration->downloadLocation());
    });
    m_installerManager = installer;
    // Wraps the plain installer manager together with the scan. The deployment orchestrator is
    // given this wrapper, while the installation connector, the telemetry and the notification
    // connector further down are given the plain manager. Keep the two apart when adding a user.
    auto* installerWithScan = worker(m.make<InstallerManagerWithProductsScan>(
        "InstallerManagerWithProductsScan", *m_installerManager, *installedScan, *reinstallation));
    VelmoApi* velmoApi = m_velmoApi;
    IEasyPAL* easyPal = m_easyPal;
    // The scheduler gets a factory instead of finished downloads. The factory holds plain pointers
    // to the API and the EasyPAL, which stand earlier on the stack, and its own copy of the
    // working directory path.
    m_downloadScheduler = worker(m.make<AlternativeDownloadScheduler>(
        "AlternativeDownloadScheduler", workingDirectory,
        [velmoApi, easyPal, workingDirectory](const commons::DownloadID& id, std::function<QUrl()> sourceUrl,
            const QString& folder, const QString& name) -> std::shared_ptr<Aria2wDownload> {
            // The source address arrives as a function and is passed on without being called, so
            // it need not be known when the download is created.
            auto download =
                std::make_shared<Aria2wDownload>(*velmoApi, *easyPal, id, std::move(sourceUrl), folder, name);
            // Set before the download is handed out, so the scheduler does not get one without its
            // working folder.
            download->setWorkingFolder(workingDirectory);
            return download;
        },
        *m_configuration, *m_easyPal, *reinstallation));
    // The disk space checker below reaches this calculator and the storage information through
    // lambdas with plain pointers, so both have to be built before it. Neither is passed through
    // worker().
    auto* diskSpaceCalculator = m.make<DiskSpaceCalculator>(
        "DiskSpaceCalculator", *m_easyPal, *productDownloads, *productInstallations);
    auto* storageInformation = m.make<RealStorageInformation>("RealStorageInformation");
    DownloadScheduler* scheduler = m_downloadScheduler;
    auto* diskSpaceChecker = worker(m.make<RealDiskSpaceChecker>(
        "RealDiskSpaceChecker", *storageInformation,
        *m_easyPal, *productDownloads, *m_configuration, [](const QString& folder) { return QDir(folder).exists(); },
        [diskSpaceCalculator](bool flag) { return diskSpaceCalculator->requiredSizes(flag); },
        [scheduler](const QUrl& folder) { return scheduler->checkLocation(folder); },
        [storageInformation](const QUrl& folder) {
            // FAT32 cannot hold a file of 4 GiB or more. The comparison is exact and
            // case-sensitive: "FAT32" gives true, "NTFS" or "exFAT" gives false. A URL that is not
            // a local file turns into an empty path here.
            return storageInformation->volume(folder.toLocalFile()).fileSystemType == QLatin1String("FAT32");
        }));
    auto* deployableCheck =
        worker(m.make<DeployableProductsAvailableCheck>("DeployableProductsAvailableCheck", *productDownloads));
    m_deployableProductsCheck = deployableCheck;
    // Two loggers of the same type keep the two kinds of download apart: this one goes to the
    // self-update download, the next one to the scheduler's telemetry. The installation loggers
    // below are split in the same way between content and installers.
    auto* selfUpdateLogger = m.make<TelemetryDownloadEventLogger<>>("TelemetryDownloadEventLogger self-update");
    auto* schedulerLogger = m.make<TelemetryDownloadEventLogger<>>("TelemetryDownloadEventLogger scheduler");
    auto* contentLogger = m.make<TelemetryInstallationEventLogger<>>("TelemetryInstallationEventLogger content");
    auto* installerLogger = m.make<TelemetryInstallationEventLogger<>>("TelemetryInstallationEventLogger installer");
    auto* relocationLogger = m.make<TelemetryRelocationEventLogger>("TelemetryRelocationEventLogger");
    auto* batchRelocationLogger = m.make<TelemetryBatchRelocationEventLogger>("TelemetryBatchRelocationEventLogger");
    m_selfUpdateCheck = worker(m.make<ApiSelfUpdateCheck>("ApiSelfUpdateCheck", *m_velmoApi, clientProductId(),
        kSelfUpdateClientVersion, 1, operatingSystemVersion()));
    m_selfUpdateDownload =
        worker(m.make<RealSelfUpdateDownload>("RealSelfUpdateDownload", *m_velmoApi, *pal, *selfUpdateLogger));
    m_selfUpdateInstallation = worker(m.make<RealSelfUpdateInstallation>("RealSelfUpdateInstallation"));
    m_volumeMonitor = m.make<VolumeMonitor>("VolumeMonitor");
    auto* resources = worker(m.make<AllProductResourcesRetrieval>("AllProductResourcesRetrieval", *m_velmoApi));
    PALDownloadCheck* checks[4];
    // The kinds, the names and m_downloadChecks are matched by index, so they must keep the same
    // length. Index 1, for example, is named "PALDownloadCheck 2" and has kind 2, the same kind as
    // index 0. The two are still not interchangeable: GlobalRefresh and
    // AvailableDownloadsConnector receive all four checks, but ProductsModelConnector receives
    // only 0, 2 and 3.
    const int kinds[4] = {2, 2, 1, 3};
    const char* checkNames[4] = {"PALDownloadCheck 1", "PALDownloadCheck 2", "PALDownloadCheck 3", "PALDownloadCheck 4"};
    for (int i = 0; i < 4; ++i)
        m_downloadChecks[i] = checks[i] = worker(m.make<PALDownloadCheck>(checkNames[i], *m_easyPal, *m_velmoApi, kinds[i]));
    auto* apiOwnedCheck = worker(m.make<ApiOwnedProductsCheck>("ApiOwnedProductsCheck", *m_velmoApi, *m_easyPal));
    m_ownedProductsCheck = apiOwnedCheck;
    auto* staticOwnedCheck = m.make<StaticOwnedProductsCheck>("StaticOwnedProductsCheck");
    auto* globalRefresh = m_globalRefresh = worker(m.make<GlobalRefresh>("GlobalRefresh", *installedScan, *checks[0], *checks[1],
        *checks[2], *checks[3], *apiOwnedCheck, *resources, *relevantProducts));
    m_deploymentOrchestrator = worker(m.make<RealDeploymentOrchestrator>("RealDeploymentOrchestrator", *m_easyPal,
        *m_downloadScheduler, *installerWithScan, *productDownloads, *productInstallations, *ownedProducts,
        *diskSpaceChecker, *installedProducts, *relevantProducts));
    auto* apiLogIn = worker(m.make<ApiLogIn>("ApiLogIn", *m_velmoApi));
    m_apiLogIn = apiLogIn;
    auto* daemon = m.make<::ploom::Application>("ploom::Application");
    auto* ploomApplication = m.make<PloomLogInApplication>("PloomLogInApplication", *daemon);
    auto* ploomLogIn = worker(m.make<PloomLogIn>("PloomLogIn", *ploomApplication));
    m_ploomLogIn = ploomLogIn;
    m_rpcRequestHandler = worker(m.make<RpcRequestHandler>("RpcRequestHandler"));
    auto* contentInstallation = worker(m.make<RealContentInstallation>("RealContentInstallation", *m_easyPal, *m_logModel));
    m_contentInstallation = contentInstallation;
    // When this constructor returns, it has either taken the lock or tried to send the arguments
    // to the primary. In a second start it can therefore hold up the building, for up to 30
    // seconds at each wait on the socket. The argument list begins with the program's own path.
    // The object is not passed through worker(), so its server keeps reporting connections on the
    // GUI thread.
    m_dispatcher = m.make<PrimaryInstanceDispatcher>("PrimaryInstanceDispatcher", QCoreApplication::arguments(),
        QString::fromLatin1(kApplicationName));
    auto* relocation = worker(m.make<RealProductRelocationModel>("RealProductRelocationModel", *m_easyPal,
        [](const QUrl& folder) { return listFolder(folder); }));
    m_productRelocationModel = relocation;

    // The connectors only connect the signals of the objects above while they are built.
    m_earlyWorkerObjects = {m_settings, m_configuration, m_configurationPersistor, featureToggles,
        featureTogglesPersistor,
        m_featureTogglesConnector =
            m.make<FeatureTogglesConnector>("FeatureTogglesConnector", *featureToggles, *featureTogglesPersistor),
        m_velmoApi, notificationServer};
    // The result is dropped because the stack owns the connector and keeps it alive; a field is
    // needed only where other code asks for it. Connectors made without worker(), like this one,
    // keep the GUI thread as their thread.
    m.make<VelmoApiRemoteFeatureTogglesConnector>(
        "VelmoApiRemoteFeatureTogglesConnector", *featureToggles, *m_velmoApi, *accountLogIn);
    m.make<InstalledProductsScanConnector>(
        "InstalledProductsScanConnector", *installedScan, *m_selfUpdateCheck, *installedProducts);
    worker(m.make<ProductsModelConnector>("ProductsModelConnector", *productsModel, *checks[0], *checks[2], *checks[3],
        *m_updatesModel, *m_fullProductsModel, *m_installedProductsModel, *resources, *installedScan));
    m_availableDownloadsConnector = worker(m.make<AvailableDownloadsConnector>("AvailableDownloadsConnector",
        *m_velmoApi, *m_easyPal, *installedScan, *productDownloads, *checks[0], *checks[1], *checks[2], *checks[3],
        *apiOwnedCheck, *ownedProducts, *m_volumeMonitor, *m_logModel, *globalRefresh, *accountLogIn,
        *m_rpcRequestHandler, *relevantProducts));
    auto* syncDownloads = worker(m.make<SyncDownloadsConnector>("SyncDownloadsConnector", *m_easyPal,
        *productDownloads, *productInstallations, *m_updatesModel, *m_fullProductsModel, *m_installedProductsModel,
        *deployableCheck, *ownedProducts, *installedProducts, *productsModel, *relevantProducts));
    // One notice while signed in when the service cannot be reached, and again for a refresh that
    // cannot reach it; the requests report their outcome to the facade.
    VelmoApi* api = m_velmoApi;
    LogModel* log = m_logModel;
    LogInModel* account = accountLogIn;
    // The log model is the context object, so the lambda runs on its thread, which is the worker
    // thread after the move. The account model lives there too, so its state is read on its own
    // thread. While nobody is signed in, a lost service is passed over without a message.
    connect(api, &VelmoApi::serviceReachabilityChanged, log, [log, account](bool reachable) {
        if (!reachable && account->authenticationState() == LogInModel::authenticated)
            log->log(serviceUnreachableMessage());
    });
    connect(
        globalRefresh, &GlobalRefresh::runningChanged, api, [api](bool running) {
            // Acts at the start of a refresh only; its end leaves what the requests have found
            // out. The direct connection makes this run inside the emission, before the refresh
            // continues, so the old state cannot be forgotten after a new result has come in.
            if (running)
                api->forgetServiceReachability();
        },
        Qt::DirectConnection);
    // A refresh and a new sign-in show the lists as they are, without the rows of finished installations.
    connect(globalRefresh, &GlobalRefresh::runningChanged, syncDownloads, [syncDownloads](bool running) {
        // Rows that finish while the refresh runs are left alone when it ends, since the signal
        // with false does nothing here.
        if (running)
            syncDownloads->forgetFinishedRows();
    });
    connect(accountLogIn, &LogInModel::authenticationStateChanged, syncDownloads,
        [syncDownloads](LogInModel::AuthenticationState state) {
            // Other changes of state, such as signing out, leave the finished rows in place.
            if (state == LogInModel::authenticated)
                syncDownloads->forgetFinishedRows();
        });
    worker(m.make<ProductDownloadConnector>("ProductDownloadConnector", *productDownloads, *m_downloadScheduler));
    worker(m.make<ProductInstallationConnector>("ProductInstallationConnector", *productInstallations, *m_installerManager));
    worker(m.make<ProductInfoDownloadConnector>(
        "ProductInfoDownloadConnector", *productInfoDownload, *m_selfUpdateCheck, *installedScan));
    m.make<ProductResourcesRetrievalConnector>(
        "ProductResourcesRetrievalConnector", *resources, *accountLogIn, *productInfoDownload);
    // The order of the arguments makes the pairs: the account model with the API sign-in, then the
    // daemon model with the ploom one.
    worker(m.make<LogInConnector>("LogInConnector", *accountLogIn, *apiLogIn, *daemonLogIn, *ploomLogIn));
    worker(m.make<AutoLogInConnector>("AutoLogInConnector", *apiLogIn, *m_selfUpdateCheck, *ploomApplication));
    m.make<RememberLastLoggedInUsernameConnector>("RememberLastLoggedInUsernameConnector", *m_configuration, *apiLogIn);
    // Receives the API check and the static check in one list. The connector that joins the static
    // check to the configuration is built further down, so this one is already connected by then.
    worker(m.make<OwnedProductsConnector>("OwnedProductsConnector", *m_easyPal, *ownedProducts,
        QList<OwnedProductsCheck*>{apiOwnedCheck, staticOwnedCheck}, *installedScan));
    worker(m.make<ProductRelocationModelConnector>(
        "ProductRelocationModelConnector", *relocation, *m_logModel, *installedScan, *installedProducts));
    worker(m.make<StaticOwnedProductsFromConfigurationConnector>(
        "StaticOwnedProductsFromConfigurationConnector", *staticOwnedCheck, *m_configuration));
    worker(m.make<DownloadSchedulerTelemetry>(
        "DownloadSchedulerTelemetry", *m_downloadScheduler, *productDownloads, *schedulerLogger));
    worker(m.make<InstallerTelemetry<ContentInstallation>>(
        "InstallerTelemetry content", *contentInstallation, *contentLogger));
    // Observes the plain manager and not the wrapper with the scan. The content variant above is
    // the same template over another subject, with a logger of its own.
    worker(m.make<InstallerTelemetry<InstallerManager>>(
        "InstallerTelemetry installer", *m_installerManager, *installerLogger));
    m.make<ProductRelocationTelemetry>("ProductRelocationTelemetry", *relocation, *relocationLogger, *batchRelocationLogger);
    worker(m.make<OrvaneRpcNotificationServerConnector>(
        "OrvaneRpcNotificationServerConnector", *notificationServer, *contentInstallation, *m_installerManager));
    worker(m.make<ContentInstallationConnector>("ContentInstallationConnector", *contentInstallation, *productInstallations));
    m_contentDeploymentOrchestrator = worker(m.make<RealContentDeploymentOrchestrator>(
        "RealContentDeploymentOrchestrator", *m_easyPal, *contentInstallation, *installedScan, *productInstallations,
        *ownedProducts));
    // Built last and therefore destroyed first. Like the volume monitor it refers to, it stays on
    // the GUI thread.
    m_welcomePopupModel = m.make<WelcomePopupModel>("WelcomePopupModel", *m_volumeMonitor);
}

} // namespace zel::cloud::client
