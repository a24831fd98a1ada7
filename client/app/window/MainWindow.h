/*
 * Declares the window and the bundle of domain objects it needs. A caller fills
 * MainWindowCollaborators and passes it with the configuration and the view models; the
 * constructor hands the references on to the connector members, which live as long as the window.
 * The two functions in the bundle serve the close guard: event() asks the first for the current
 * state and passes a non-zero one to the second.
 */
#pragma once

#include "window/UnconnectedMainWindow.h"

#include "ChangelogConnector.h"
#include "ContentInstallationViewModelConnector.h"
#include "DeployableProductsAvailableViewModelConnector.h"
#include "DeploymentOrchestratorViewModelConnector.h"
#include "DownloadScanViewModelConnector.h"
#include "InstalledProductsScanViewModelConnector.h"
#include "LogInViewModelConnector.h"
#include "ProductBatchRelocationConnector.h"
#include "ProductRelocationConnector.h"
#include "SelfUpdateViewModelConnector.h"
#include "UsageLogModelConnector.h"
#include "WelcomePopupViewModelConnector.h"
#include "views/ErrorWarningViewModelConnector.h"
#include "views/PreferencesViewModelConnector.h"
#include "views/StartupErrorViewModelConnector.h"

#include <functional>
#include <memory>

namespace zel::cloud::client {

// Declarations are enough for the references below, which keeps the domain headers out of whatever
// includes this one.
class ApplicationLocationCheck;
class ClientNetworkAccessManagerFactory;
class Configuration;
class ContentDeploymentOrchestrator;
class ContentInstallation;
class DeployableProductsAvailableCheck;
class DeploymentOrchestrator;
class FeatureTogglesConnector;
class GlobalRefresh;
class HelperToolInstallCheck;
class ILogIn;
class Internationalization;
class IWelcomePopupModel;
class LogInModel;
class LogModel;
class OwnedProductsCheck;
class PALDownloadCheck;
class InstalledProductsScan;
class ProductReinstallationModel;
class ProductRelocationModel;
class SelfUpdateCheck;
class SelfUpdateDownload;
class SelfUpdateInstallation;
class Telemetry;
class UsageLogModel;
class VelmoApi;

// The domain objects the window joins to its view models; all belong to ClientApplication.
struct MainWindowCollaborators {
    // References cannot be left out or rebound, so each object must exist before the window is
    // built and must outlive it.
    VelmoApi& api;
    Internationalization& internationalization;
    // Shared by three connectors: those of the updates scan, the full-products scan and the
    // installed-products scan.
    InstalledProductsScan& installedProductsScan;
    HelperToolInstallCheck& helperToolInstallCheck;
    OwnedProductsCheck& ownedProductsCheck;
    // Three checks of one type, so a mix-up compiles. The first feeds the updates scan, the other
    // two the full-products scan.
    PALDownloadCheck& firstKind2Check;
    PALDownloadCheck& kind1Check;
    PALDownloadCheck& kind3Check;
    FeatureTogglesConnector& featureToggles;
    GlobalRefresh& globalRefresh;
    LogInModel& accountLogIn;
    // The same holds for these two log-ins: they share an interface, and only their order in the
    // connector's arguments tells them apart.
    ILogIn& apiLogIn;
    ILogIn& ploomLogIn;
    UsageLogModel& usageLogModel;
    ContentInstallation& contentInstallation;
    ContentDeploymentOrchestrator& contentDeploymentOrchestrator;
    ApplicationLocationCheck& applicationLocationCheck;
    DeploymentOrchestrator& deploymentOrchestrator;
    LogModel& logModel;
    SelfUpdateCheck& selfUpdateCheck;
    SelfUpdateDownload& selfUpdateDownload;
    SelfUpdateInstallation& selfUpdateInstallation;
    Telemetry& telemetry;
    DeployableProductsAvailableCheck& deployableProductsCheck;
    // Serves both the single and the batch relocation connector, so both act on one model.
    ProductRelocationModel& productRelocationModel;
    ProductReinstallationModel& productReinstallationModel;
    IWelcomePopupModel& welcomePopupModel;
    // The close guard of the application: non-zero while a download or an installation runs, and
    // the report of a refused close.
    std::function<int()> activityState;
    // Called with the non-zero state just before the close event is ignored. It may be empty; the
    // close is then refused without a report.
    std::function<void(int)> reportCloseRefused;
};

// The client's only window: builds the connectors between the view models (GUI thread) and the
// domain objects (worker thread), loads the QML frame, restores the saved geometry and shows
// itself. Swallows F10 and refuses to close while a download or an installation runs.
class MainWindow : public UnconnectedMainWindow {
    Q_OBJECT
public:
    MainWindow(Configuration& configuration, ViewModels& viewModels, const MainWindowCollaborators& collaborators);
    ~MainWindow() override;

    // Refuses a close by ignoring the event and reporting it as handled; everything else goes on
    // to QQuickView.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void showAboutDialog();

private:
    void connectGlobalRefresh(GlobalRefresh& refresh);
    void restoreGeometry();

    Configuration& m_configuration;
    ViewModels& m_viewModels;
    // Copies of the collaborators' functions, so whatever they capture must stay valid as long as
    // the window can receive a close event.
    std::function<int()> m_activityState;
    std::function<void(int)> m_reportCloseRefused;
    // The connectors are built in this order, after the base class has registered the view models
    // with QML. They are destroyed in reverse, before the base destructor unloads the views.
    DownloadScanViewModelConnector m_updatesScanConnector;
    DownloadScanViewModelConnector m_fullProductsScanConnector;
    LogInViewModelConnector m_logInConnector;
    UsageLogModelConnector m_usageLogConnector;
    ContentInstallationViewModelConnector m_contentInstallationConnector;
    ChangelogConnector m_changelogConnector;
    StartupErrorViewModelConnector m_startupErrorConnector;
    DeploymentOrchestratorViewModelConnector m_deploymentConnector;
    ErrorWarningViewModelConnector m_errorWarningConnector;
    InstalledProductsScanViewModelConnector m_installedProductsScanConnector;
    SelfUpdateViewModelConnector m_selfUpdateConnector;
    PreferencesViewModelConnector m_preferencesConnector;
    DeployableProductsAvailableViewModelConnector m_deployableProductsConnector;
    ProductRelocationConnector m_productRelocationConnector;
    ProductBatchRelocationConnector m_productBatchRelocationConnector;
    WelcomePopupViewModelConnector m_welcomePopupConnector;
    // Owned here because the QML engine only borrows its factory.
    std::unique_ptr<ClientNetworkAccessManagerFactory> m_networkAccessManagerFactory;
};

} // namespace zel::cloud::client
