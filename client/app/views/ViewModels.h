/*
 * Gathers the client's view models in one object, so that the window classes can take a single
 * reference. MainWindow joins the members to the domain objects through its connectors, and
 * UnconnectedMainWindow puts their addresses into the map that QML reads. Both keep pointing at
 * the object, so it has to stay at one address and outlive the window.
 */
#pragma once

#include "AccountCreationViewModel.h"
#include "ChangelogViewModel.h"
#include "ContentInstallationViewModel.h"
#include "DeployableProductsAvailableViewModel.h"
#include "DeploymentOrchestratorViewModel.h"
#include "DownloadScanViewModel.h"
#include "InstalledProductsScanViewModel.h"
#include "LogInViewModel.h"
#include "ProductBatchRelocationViewModel.h"
#include "ProductRelocationViewModel.h"
#include "SelfUpdateViewModel.h"
#include "UsageLogViewModel.h"
#include "WelcomePopupViewModel.h"
#include "i18n/I18nViewModel.h"
#include "startup/ClientState.h"
#include "views/AboutViewModel.h"
#include "ErrorWarningViewModel.h"
#include "views/FeatureTogglesViewModel.h"
#include "views/PreferencesViewModel.h"
#include "views/StartupErrorViewModel.h"

namespace zel::cloud::client {
class DownloadListModel;
}

namespace zel::cloud::client {

// Every view model the QML views read, on the GUI thread: built in the order of the members,
// destroyed in the reverse order. The three list models belong to ClientApplication; the set only
// refers to them.
struct ViewModels {
    // Binds the three list references; the other members are default-constructed. The arguments
    // share one type, so swapping two of them compiles and shows one list in place of another.
    ViewModels(DownloadListModel& updates, DownloadListModel& fullProducts, DownloadListModel& installedProducts)
        : updatesModel(updates)
        , fullProductsModel(fullProducts)
        , installedProductsModel(installedProducts)
    {
    }
    // A copy would hold view models that no connector and no QML view knows.
    ViewModels(const ViewModels&) = delete;
    ViewModels& operator=(const ViewModels&) = delete;

    StartupErrorViewModel startupError;
    FeatureTogglesViewModel featureToggles;
    AccountCreationViewModel accountCreation;
    DownloadListModel& updatesModel;
    DownloadListModel& fullProductsModel;
    DownloadListModel& installedProductsModel;
    DeploymentOrchestratorViewModel downloader;
    ErrorWarningViewModel errorWarning;
    LogInViewModel login;
    PreferencesViewModel preferences;
    DeployableProductsAvailableViewModel deployableProductsCheck;
    I18nViewModel i18n;
    InstalledProductsScanViewModel installedProductsScan;
    AboutViewModel about;
    SelfUpdateViewModel selfUpdate;
    // Two instances of one class, told apart by their connectors in MainWindow, which hand them
    // different download checks.
    DownloadScanViewModel updatesScan;
    DownloadScanViewModel fullProductsScan;
    UsageLogViewModel usageLog;
    ClientState applicationState;
    ContentInstallationViewModel contentInstallation;
    ChangelogViewModel changelog;
    ProductRelocationViewModel productRelocation;
    ProductBatchRelocationViewModel productBatchRelocation;
    WelcomePopupViewModel welcomePopup;
};

} // namespace zel::cloud::client
