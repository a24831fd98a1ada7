/*
 * Fills two process-wide registries of Qt: the meta-type table, which lets values travel through
 * queued signals and QVariant, and the QML type table, which lets views read enumerations by name.
 * Both functions have to run before their entries are needed: the first before such a signal is
 * queued, the second before a view that imports the modules is loaded. A wrong name shows up only
 * at run time, since the compiler does not compare these strings with the signals or the views.
 */
#include "startup/TypeRegistrations.h"

#include "AccountCreationData.h"
#include "AccountCreationViewModel.h"
#include "BatchRelocationState.h"
#include "ChangelogViewModel.h"
#include "startup/ClientState.h"
#include "DownloadListModel.h"
#include "Error.h"
#include "ErrorWarningViewModel.h"
#include "HelperToolInstallStatus.h"
#include "InstallableArtifact.h"
#include "InstalledProductsList.h"
#include "InstalledProductsScan.h"
#include "InstalledProductsScanViewModel.h"
#include "InstallerManagerSignals.h"
#include "LogInModel.h"
#include "LogInViewModel.h"
#include "LogMessage.h"
#include "MediaDescriptorInfo.h"
#include "sdk/OwnedProduct.h"
#include "OwnedProductsCheck.h"
#include "PALDownloadCheck.h"
#include "views/PreferencesViewModel.h"
#include "ProductBatchRelocationViewModel.h"
#include "ProductDownload.h"
#include "ProductDownloadInfo.h"
#include "ProductDownloadList.h"
#include "sdk/ProductDownloadMetadata.h"
#include "sdk/RequestData.h"
#include "ProductInfoDownload.h"
#include "ProductInstallation.h"
#include "ProductResource.h"
#include "ProductResourcesRetrieval.h"
#include "sdk/ProductResource.h"
#include "ProductsList.h"
#include "engine/SNPID.h"
#include "SelfUpdateCheck.h"
#include "SelfUpdateDownload.h"
#include "SelfUpdateInstallation.h"
#include "views/StartupErrorViewModel.h"
#include "VelmoApi.h"
#include "commons/DownloadID.h"
#include "commons/UPID.h"
#include "commons/VersionNumber.h"

#include <QMetaType>
#include <QVector>
#include <QtQml>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Declared under their full names, which the signals spell (the URL handler's, the deployment
// view model's); the table's short names are aliases of the same types.
Q_DECLARE_METATYPE(zel::commons::UPID)
Q_DECLARE_METATYPE(zel::commons::DownloadID)

namespace zel::cloud::client {

namespace sdk = zel::cloud::sdk;

void registerMetaTypes()
{
    // A queued connection stores copies of its arguments, and Qt can find out how to copy them by
    // looking up the parameter type as the signal's declaration spells it. When that lookup finds
    // no entry, Qt prints a warning and does not deliver the call. So a new type in a queued
    // signal needs a line here, and renaming a type means changing the string as well as the
    // template argument.
    qRegisterMetaType<VelmoApi::DownloadResult>("VelmoApi::DownloadResult");
    qRegisterMetaType<VelmoApi::Result>("VelmoApi::Result");
    qRegisterMetaType<LogInViewModel::AuthenticationState>("LogInViewModel::AuthenticationState");
    qRegisterMetaType<AccountCreationViewModel::State>("AccountCreationViewModel::State");
    qRegisterMetaType<AccountCreationData>("AccountCreationData");
    qRegisterMetaType<InstalledProductsScan::Status>("InstalledProductsScan::Status");
    qRegisterMetaType<ProductsList>("ProductsList");
    qRegisterMetaType<ProductDownloadList>("ProductDownloadList");
    qRegisterMetaType<ProductDownload::eType>("ProductDownload::eType");
    qRegisterMetaType<ProductDownload::eState>("ProductDownload::eState");
    qRegisterMetaType<InstalledProductsList>("InstalledProductsList");
    // Only the pointer is copied into a queued call, so the view model itself has to outlive the
    // delivery.
    qRegisterMetaType<InstalledProductsScanViewModel*>("InstalledProductsScanViewModel*");
    qRegisterMetaType<ErrorWarningViewModel::Severity>("ErrorWarningViewModel::Severity");
    qRegisterMetaType<PALDownloadCheck::Status>("PALDownloadCheck::Status");
    qRegisterMetaType<InstallerManagerSignals::InstallStatus>("InstallerManagerSignals::InstallStatus");
    qRegisterMetaType<commons::DownloadID>("commons::DownloadID");
    qRegisterMetaType<QVector<commons::DownloadID>>("QVector<commons::DownloadID>");
    qRegisterMetaType<commons::UPID>("commons::UPID");
    qRegisterMetaType<std::vector<commons::UPID>>("std::vector<commons::UPID>");
    qRegisterMetaType<QVector<std::string>>("QVector<std::string>");
    qRegisterMetaType<sdk::ProductDownloadMetadataRequest::Type>("sdk::ProductDownloadMetadataRequest::Type");
    qRegisterMetaType<OwnedProductsCheck::Status>("OwnedProductsCheck::Status");
    qRegisterMetaType<QVector<commons::UPID>>("QVector<commons::UPID>");
    qRegisterMetaType<ProductDownloadInfo>("ProductDownloadInfo");
    qRegisterMetaType<QVector<ProductDownloadInfo>>("QVector<ProductDownloadInfo>");
    // The lookup goes by text: uint64_t and std::uint64_t are different names to it, although the
    // compiler sees one type.
    qRegisterMetaType<std::uint64_t>("uint64_t");
    qRegisterMetaType<std::uint16_t>("std::uint16_t");
    qRegisterMetaType<SelfUpdateCheck::Status>("SelfUpdateCheck::Status");
    qRegisterMetaType<SelfUpdateDownload::Status>("SelfUpdateDownload::Status");
    qRegisterMetaType<SelfUpdateInstallation::Status>("SelfUpdateInstallation::Status");
    qRegisterMetaType<LogMessage>("LogMessage");
    qRegisterMetaType<sdk::ProductDownloadMetadata>("sdk::ProductDownloadMetadata");
    // Qt normalizes the string before storing it, so the blanks inside the angle brackets make no
    // difference. Qualifiers such as sdk:: are kept and must match the signal.
    qRegisterMetaType<QVector<sdk::ProductDownloadMetadata>>("QVector< sdk::ProductDownloadMetadata >");
    qRegisterMetaType<MediaDescriptorInfo>("MediaDescriptorInfo");
    qRegisterMetaType<std::vector<sdk::OwnedProduct>>("std::vector< zel::cloud::sdk::OwnedProduct >");
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<ZEL::PA::SNPID>("ZEL::PA::SNPID");
    qRegisterMetaType<std::vector<sdk::ProductResource>>("std::vector< sdk::ProductResource >");
    qRegisterMetaType<QVector<ProductResource>>("QVector< ProductResource >");
    qRegisterMetaType<ProductResource>("ProductResource");
    qRegisterMetaType<QVector<int>>("QVector< int >");
    qRegisterMetaType<HelperToolInstallStatus>("HelperToolInstallStatus");
    qRegisterMetaType<StartupErrorViewModel::ErrorType>("StartupErrorViewModel::ErrorType");
    qRegisterMetaType<ProductDownload>("ProductDownload");
    qRegisterMetaType<QVector<DownloadListModel::Download>>("QVector< DownloadListModel::Download >");
    qRegisterMetaType<std::map<commons::UPID, std::vector<sdk::ProductResource>>>(
        "std::map< commons::UPID, std::vector< sdk::ProductResource > >");
    qRegisterMetaType<ProductInfoDownload::DownloadStatus>("ProductInfoDownload::DownloadStatus");
    qRegisterMetaType<Error>("Error");
    qRegisterMetaType<DownloadListModel::eStatus>("DownloadListModel::eStatus");
    qRegisterMetaType<std::int64_t>("int64_t");
    qRegisterMetaType<InstallableArtifact>("InstallableArtifact");
    qRegisterMetaType<ProductInstallation>("ProductInstallation");
    // The name leaves out the enclosing class, so this entry serves signals that write plain
    // ListViewStyle; the spelling PreferencesViewModel::ListViewStyle is not covered by it.
    qRegisterMetaType<PreferencesViewModel::ListViewStyle>("ListViewStyle");
    qRegisterMetaType<commons::VersionNumber>("commons::VersionNumber");
    qRegisterMetaType<VelmoApi::FeatureToggles>("VelmoApi::FeatureToggles");
    qRegisterMetaType<LogInModel::AuthenticationState>("LogInModel::AuthenticationState");
    qRegisterMetaType<ProductBatchRelocationViewModel::State>("ProductBatchRelocationViewModel::State");
    qRegisterMetaType<BatchRelocationState>("BatchRelocationState");
    // Error already has an entry under its short name. The second registration makes the full name
    // an alias with the same type id, so signals may be declared with either spelling.
    qRegisterMetaType<Error>("zel::cloud::client::Error");
    // Comparators belong to the type, not to one of its names, and let QVariant compare two values
    // by content. This call needs both operator== and operator<; the equality-only form used for
    // the next two types needs operator== alone.
    QMetaType::registerComparators<Error>();
    qRegisterMetaType<InstallableArtifact>("zel::cloud::client::InstallableArtifact");
    QMetaType::registerEqualsComparator<InstallableArtifact>();
    qRegisterMetaType<ProductInstallation>("zel::cloud::client::ProductInstallation");
    QMetaType::registerEqualsComparator<ProductInstallation>();
    // Queued under their full names only; the table above has no short name for them.
    qRegisterMetaType<OwnedUpids>();
    // Without a string, the name comes from the type's own metatype declaration, so that
    // declaration has to use the spelling of the signals.
    qRegisterMetaType<ProductResourceMap>();
    qRegisterMetaType<ChangelogViewModel::State>();
}

void registerQmlTypes()
{
    // Views import these strings as module names, with version 1.0 taken from the numbers in each
    // call; changing either breaks the views that import them.
    constexpr char kTypes[] = "com.velmora.client.Types";
    constexpr char kClientTypes[] = "VelmoClientTypes";
    // QML can read the enumerations of a type registered this way through its QML name, but an
    // attempt to create an object fails with the given text as the error.
    qmlRegisterUncreatableType<LogInViewModel>(
        kTypes, 1, 0, "LogInViewModel", QStringLiteral("LogInViewModel: Only there for providing the State enum."));
    qmlRegisterUncreatableType<AccountCreationViewModel>(kTypes, 1, 0, "AccountCreationViewModel",
        QStringLiteral("AccountCreationViewModel: Only there for providing the State enum."));
    qmlRegisterUncreatableType<ClientState>(
        kTypes, 1, 0, "ClientState", QStringLiteral("ClientState: Only there for providing the AuthenticationState enum."));
    // This type and the next go into the second module, so importing kTypes alone does not bring
    // them in.
    qmlRegisterUncreatableType<DownloadListModel>(
        kClientTypes, 1, 0, "DownloadListModel", QStringLiteral("DownloadListModel: Only there for providing the enums."));
    qmlRegisterUncreatableType<ErrorWarningViewModel>(kClientTypes, 1, 0, "ErrorWarningViewModel",
        QStringLiteral("ErrorWarningViewModel: Only there for providing the Severity enum."));
    // The QML name is that of the enumeration, not of the class, so views write ListViewStyle in
    // front of a value.
    qmlRegisterUncreatableType<PreferencesViewModel>(
        kTypes, 1, 0, "ListViewStyle", QStringLiteral("PreferencesViewModel: Only there for the ListViewStyle enum"));
    qmlRegisterUncreatableType<StartupErrorViewModel>(kTypes, 1, 0, "StartupErrorViewModel",
        QStringLiteral("StartupErrorViewModel: Only there for providing the ErrorType enum"));
    qmlRegisterUncreatableType<ChangelogViewModel>(
        kTypes, 1, 0, "ChangelogViewModel", QStringLiteral("ChangelogViewModel: Only there for providing the State enum"));
    qmlRegisterUncreatableType<ProductBatchRelocationViewModel>(kTypes, 1, 0, "ProductBatchRelocationViewModel",
        QStringLiteral("ProductBatchRelocationViewModel: Only there for providing the State enum"));
}

} // namespace zel::cloud::client
