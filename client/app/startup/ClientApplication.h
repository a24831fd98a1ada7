#pragma once

#include "GlobalTelemetry.h"
#include "startup/MemberStack.h"

#include <QApplication>
#include <QStringList>

#include <memory>

class QSettings;
class QThread;

namespace zel::robot {
class OVRobotXmlRpcServer;
}
namespace ploom {
class Application;
}

namespace zel::cloud::client {

class AlternativeDownloadSchedulerFactory;
class AvailableDownloadsConnector;
class CommandLineArgumentsPersistor;
class CommandLineOptions;
class Configuration;
class ConfigurationPersistor;
class ContentDeploymentOrchestrator;
class ContentInstallation;
class DeploymentOrchestrator;
class DesktopNotifier;
class DeviceNotificationPump;
class DownloadListModel;
class DownloadScheduler;
class FeatureTogglesConfiguration;
class FeatureTogglesConfigurationPersistor;
class FeatureTogglesConnector;
class GlobalRefresh;
class ILogIn;
class InstalledProductsModel;
class InstalledProductsScan;
class IWelcomePopupModel;
class LogInModel;
class MainWindow;
class OwnedProductsCheck;
class PALDownloadCheck;
class ProductDownloadsModel;
class ProductReinstallationModel;
class ProductRelocationModel;
class DeployableProductsAvailableCheck;
class IEasyPAL;
class InstallerManager;
class Internationalization;
class LogModel;
class PrimaryInstanceDispatcher;
class RpcRequestHandler;
class SelfUpdateCheck;
class SelfUpdateDownload;
class SelfUpdateInstallation;
class SystemTray;
class ApplicationLocationCheck;
class HelperToolInstallCheck;
class Telemetry;
class TelemetryTROVA;
class TemporaryWorkingDirectory;
class UsageLogModel;
class VelmoApi;
struct ViewModels;
class IVolumeMonitor;

struct LogMessage;

// The message shown when a close is refused because a download or an installation runs.
LogMessage closeRefusedMessage();
// The message shown while signed in when the account service cannot be reached.
LogMessage serviceUnreachableMessage();

// The client application: builds every long-lived object of the client once, in a fixed order,
// wires them, and in the primary instance runs them on the GUI thread and one worker thread.
// Destroys them in the reverse order.
class ClientApplication : public QApplication {
    Q_OBJECT
public:
    // What a start puts in front of the members: the main window, or nothing (a headless client,
    // driven through its members, as the end-to-end tests drive it).
    enum class Front {
        Window,
        Headless
    };

    ClientApplication(int& argc, char** argv, Front front = Front::Window);
    ~ClientApplication() override;

    bool isPrimaryInstance() const;

    // 1 while a download runs, else 2 while the installer queue is processed, else 0.
    int activityState() const;
    // Logs that a close was refused because of the given activity.
    void reportCloseRefused(int state);

    LogModel& logModel() const { return *m_logModel; }
    InstallerManager& installerManager() const { return *m_installerManager; }
    RpcRequestHandler& rpcRequestHandler() const { return *m_rpcRequestHandler; }
    Configuration& configuration() const { return *m_configuration; }
    // Empty until the start-up step.
    SystemTray* systemTray() const { return m_systemTray; }
    ViewModels* viewModels() const { return m_viewModels.get(); }
    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    // The members a headless client is driven and read through; the lists live on this thread,
    // the others on the worker thread.
    DownloadListModel& updatesModel() const { return *m_updatesModel; }
    DownloadListModel& fullProductsModel() const { return *m_fullProductsModel; }
    DownloadListModel& installedProductsModel() const { return *m_installedProductsModel; }
    ILogIn& accountLogIn() const { return *m_apiLogIn; }
    LogInModel& accountLogInModel() const { return *m_accountLogIn; }
    DeploymentOrchestrator& deploymentOrchestrator() const { return *m_deploymentOrchestrator; }
    DownloadScheduler& downloadScheduler() const { return *m_downloadScheduler; }
    InstalledProductsScan& installedProductsScan() const { return *m_installedProductsScan; }
    InstalledProductsModel& installedProducts() const { return *m_installedProducts; }
    ProductDownloadsModel& productDownloads() const { return *m_productDownloads; }
    IEasyPAL& easyPal() const { return *m_easyPal; }

public slots:
    void showWindow();
    void requestQuit();
    void onSecondaryInstance(const QStringList& arguments);

protected:
    bool event(QEvent* event) override;

private:
    void buildMembers();
    void startPrimary();
    void initialize();
    void processArguments();
    void setUpConfiguration();
    void setUpProxy();
    void applyProxy();
    void wireSelfUpdate();
    void createMainWindow();
    void startRobotServer();

    const Front m_front;
    // Hands the platform library's device broadcasts to its listeners through this thread's
    // event loop; outlives the members, as the library does.
    std::unique_ptr<DeviceNotificationPump> m_deviceNotifications;
    // Built in the start-up step and destroyed after every other member.
    std::unique_ptr<ViewModels> m_viewModels;
    std::unique_ptr<MainWindow> m_mainWindow;

    MemberStack m_members;
    zel::robot::OVRobotXmlRpcServer* m_robotServer = nullptr;
    SystemTray* m_systemTray = nullptr;
    DesktopNotifier* m_desktopNotifier = nullptr;
    QThread* m_workerThread = nullptr;
    CommandLineOptions* m_commandLineOptions = nullptr;
    QSettings* m_settings = nullptr;
    Configuration* m_configuration = nullptr;
    ConfigurationPersistor* m_configurationPersistor = nullptr;
    CommandLineArgumentsPersistor* m_commandLineArgumentsPersistor = nullptr;
    Internationalization* m_internationalization = nullptr;
    TemporaryWorkingDirectory* m_workingDirectory = nullptr;
    VelmoApi* m_velmoApi = nullptr;
    IEasyPAL* m_easyPal = nullptr;
    DownloadListModel* m_updatesModel = nullptr;
    DownloadListModel* m_fullProductsModel = nullptr;
    DownloadListModel* m_installedProductsModel = nullptr;
    LogModel* m_logModel = nullptr;
    UsageLogModel* m_usageLogModel = nullptr;
    // The process-wide forwarder until the primary instance has started its telemetry.
    Telemetry* m_telemetry = &GlobalTelemetry::instance();
    std::unique_ptr<TelemetryTROVA>* m_telemetryTrova = nullptr;
    ApplicationLocationCheck* m_applicationLocationCheck = nullptr;
    HelperToolInstallCheck* m_helperToolInstallCheck = nullptr;
    InstallerManager* m_installerManager = nullptr;
    DownloadScheduler* m_downloadScheduler = nullptr;
    SelfUpdateCheck* m_selfUpdateCheck = nullptr;
    SelfUpdateDownload* m_selfUpdateDownload = nullptr;
    SelfUpdateInstallation* m_selfUpdateInstallation = nullptr;
    IVolumeMonitor* m_volumeMonitor = nullptr;
    DeploymentOrchestrator* m_deploymentOrchestrator = nullptr;
    RpcRequestHandler* m_rpcRequestHandler = nullptr;
    PrimaryInstanceDispatcher* m_dispatcher = nullptr;
    ContentDeploymentOrchestrator* m_contentDeploymentOrchestrator = nullptr;
    AvailableDownloadsConnector* m_availableDownloadsConnector = nullptr;
    // The members the main window joins to its view models.
    InstalledProductsScan* m_installedProductsScan = nullptr;
    InstalledProductsModel* m_installedProducts = nullptr;
    ProductDownloadsModel* m_productDownloads = nullptr;
    PALDownloadCheck* m_downloadChecks[4] = {};
    OwnedProductsCheck* m_ownedProductsCheck = nullptr;
    FeatureTogglesConnector* m_featureTogglesConnector = nullptr;
    GlobalRefresh* m_globalRefresh = nullptr;
    LogInModel* m_accountLogIn = nullptr;
    ILogIn* m_apiLogIn = nullptr;
    ILogIn* m_ploomLogIn = nullptr;
    ContentInstallation* m_contentInstallation = nullptr;
    DeployableProductsAvailableCheck* m_deployableProductsCheck = nullptr;
    ProductRelocationModel* m_productRelocationModel = nullptr;
    ProductReinstallationModel* m_productReinstallationModel = nullptr;
    IWelcomePopupModel* m_welcomePopupModel = nullptr;
    // Moved to the worker thread in this order: the early ones first, then the others as built.
    QList<QObject*> m_earlyWorkerObjects;
    QList<QObject*> m_workerObjects;
};

} // namespace zel::cloud::client
