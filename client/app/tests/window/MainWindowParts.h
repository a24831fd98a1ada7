#pragma once

// What a real MainWindow is built from: a real view-model set, a real Configuration with its
// persistor on a worker thread, and small recording doubles for the domain objects it joins.
// Used by the window tests and the window benchmark.
#include "ApplicationLocationCheck.h"
#include "ContentDeploymentOrchestrator.h"
#include "ContentInstallation.h"
#include "DeployableProductsAvailableCheck.h"
#include "ProductDownloadsModel.h"
#include "DeploymentOrchestrator.h"
#include "EasyPAL.h"
#include "PALInstalledProductsScan.h"
#include "ApiLogIn.h"
#include "PloomLogIn.h"
#include "PloomLogInApplication.h"
#include "AutoLogInConnector.h"
#include "ApiOwnedProductsCheck.h"
#include "TheRealPAL.h"
#include "PALDownloadCheck.h"
#include "AllProductResourcesRetrieval.h"
#include "RealSelfUpdateDownload.h"
#include "RealSelfUpdateInstallation.h"
#include "DownloadListModel.h"
#include "LogInConnector.h"
#include "LogInModel.h"
#include "RememberLastLoggedInUsernameConnector.h"
#include "RelevantProductsModel.h"
#include "TelemetryDownloadEventLogger.h"
#include "UsageLogModel.h"
#include "HelperToolInstallCheck.h"
#include "IWelcomePopupModel.h"
#include "PALLoggerQT.h"
#include "ProductDownloadsModel.h"
#include "ProductReinstallationModel.h"
#include "ProductRelocationModel.h"
#include "StaticInstallerManager.h"
#include "ApiSelfUpdateCheck.h"
#include "ClientBuildSettings.h"
#include "startup/ProcessStart.h"
#include "ploom/Application.h"
#include "TelemetryDoNothing.h"
#include "VelmoApi.h"
#include "devservice/DevService.h"
#include "Configuration.h"
#include "config/ConfigurationPersistor.h"
#include "config/FeatureTogglesConfiguration.h"
#include "config/FeatureTogglesConfigurationPersistor.h"
#include "config/FeatureTogglesConnector.h"
#include "i18n/Internationalization.h"
#include "startup/ClientApplication.h"
#include "views/GlobalRefresh.h"
#include "LogModel.h"
#include "views/ViewModels.h"
#include "window/MainWindow.h"

#include "../TestSettings.h"

#include <QDir>
#include <QQuickItem>
#include <QThread>

#include <memory>

namespace zel::cloud::client::test {

// The development service in this process, on a free port.
std::unique_ptr<zel::devservice::DevService> startDevelopmentService();

class SettableLocationCheck : public ApplicationLocationCheck {
public:
    int status() const override { return value; }
    int value = 2;
};

class SettableHelperToolCheck : public HelperToolInstallCheck {
public:
    HelperToolInstallStatus helperToolInstallStatus() const override { return static_cast<HelperToolInstallStatus>(value); }
    void retryInstall() override { ++retries; }
    int value = 2;
    int retries = 0;
};

class RecordingWelcomePopupModel : public IWelcomePopupModel {
public:
    void onAccountCreationResult(const VelmoApi::Result&) override { ++results; }
    int results = 0;
};

class NoDeployment : public DeploymentOrchestrator {
public:
    void deploy(zel::commons::DownloadID) override {}
};

class NoRelevantProducts : public RelevantProductsModel {
public:
    void reset() override {}
};

// Gives a list the number of deployable rows, as its sync connector would.
void reportDeployable(DownloadListModel& list, int count);

// Owns every part; the window is built by build(), a new view-model set with each window.
struct MainWindowParts {
    MainWindowParts();
    ~MainWindowParts();
    MainWindowParts(const MainWindowParts&) = delete;
    MainWindowParts& operator=(const MainWindowParts&) = delete;

    // Builds (and shows) the window, replacing an earlier one and its view-model set.
    MainWindow& build();
    // Runs a step on the configuration's thread and waits for it.
    void onWorker(const std::function<void()>& step);

    std::unique_ptr<QSettings> store = clientSettingsStore();
    Configuration configuration;
    ConfigurationPersistor persistor{store.get(), &configuration};
    QThread worker;
    DownloadListModel updates, fullProducts, installedProducts;
    // Built anew with each window, as the start-up step does.
    std::unique_ptr<ViewModels> viewModels = std::make_unique<ViewModels>(updates, fullProducts, installedProducts);

    // The real facade against the development service, where the window's requests go.
    std::unique_ptr<zel::devservice::DevService> service = startDevelopmentService();
    VelmoApi api{&configuration};
    Internationalization internationalization{&configuration};
    TheRealPAL pal;
    PALLoggerQT palLogger;
    EasyPAL easyPal{pal, palLogger};
    PALInstalledProductsScan installedScan{pal, easyPal};
    PALDownloadCheck checks[4] = {{easyPal, api, 2}, {easyPal, api, 2}, {easyPal, api, 1}, {easyPal, api, 3}};
    ApiOwnedProductsCheck ownedCheck{api, easyPal};
    AllProductResourcesRetrieval resources{api};
    NoRelevantProducts relevant;
    GlobalRefresh globalRefresh{installedScan, checks[0], checks[1], checks[2], checks[3], ownedCheck, resources, relevant};
    FeatureTogglesConfiguration featureToggles;
    FeatureTogglesConfigurationPersistor featureTogglesPersistor{*store};
    FeatureTogglesConnector featureTogglesConnector{featureToggles, featureTogglesPersistor};
    SettableHelperToolCheck helperTool;
    SettableLocationCheck location;
    LogInModel accountLogIn;
    ApiLogIn apiLogIn{api};
    // The real daemon client: a fresh machine has no toolkit daemon installed.
    ::ploom::Application daemon;
    PloomLogInApplication ploomApplication{daemon};
    PloomLogIn ploomLogIn{ploomApplication};
    LogInModel daemonLogIn;
    LogInConnector logInConnector{accountLogIn, apiLogIn, daemonLogIn, ploomLogIn};
    RememberLastLoggedInUsernameConnector rememberUsername{configuration, apiLogIn};
    UsageLogModel usageLog;
    ContentInstallation contentInstallation;
    ContentDeploymentOrchestrator contentDeployment;
    NoDeployment deployment;
    LogModel logModel;
    ApiSelfUpdateCheck selfUpdateCheck{api, clientProductId(), kSelfUpdateClientVersion, 1, operatingSystemVersion()};
    AutoLogInConnector autoLogIn{apiLogIn, selfUpdateCheck, ploomApplication};
    TelemetryDownloadEventLogger<> downloadLogger;
    RealSelfUpdateDownload selfUpdateDownload{api, pal, downloadLogger};
    RealSelfUpdateInstallation selfUpdateInstallation;
    TelemetryDoNothing telemetry;
    ProductDownloadsModel productDownloads;
    DeployableProductsAvailableCheck deployableCheck{productDownloads};
    ProductRelocationModel relocation;
    ProductReinstallationModel reinstallation{productDownloads};
    RecordingWelcomePopupModel welcomePopupModel;
    StaticInstallerManager installer;
    std::unique_ptr<MainWindow> window;
};

} // namespace zel::cloud::client::test
