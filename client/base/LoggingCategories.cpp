/*
 * Defines the category functions that the header declares. Each pairs a C++ name for the logging
 * macros with a text name that Qt's filter rules match, so changing a text breaks rules written
 * for it.
 */
#include "LoggingCategories.h"

namespace zel::cloud::client {

// The dotted names form a group: the rule "download.*=false" silences download.check and
// download.metadata_retrieval but not ProductDownload.
Q_LOGGING_CATEGORY(logAccountCreation, "AccountCreation")
Q_LOGGING_CATEGORY(logChangelog, "Changelog")
Q_LOGGING_CATEGORY(logDownloadCheck, "download.check")
Q_LOGGING_CATEGORY(logDownloadMetadataRetrieval, "download.metadata_retrieval")
Q_LOGGING_CATEGORY(logInstallation, "installation")
Q_LOGGING_CATEGORY(logInstalledProducts, "InstalledProducts")
Q_LOGGING_CATEGORY(logLogin, "Login")
Q_LOGGING_CATEGORY(logPloomLogIn, "PloomLogIn")
Q_LOGGING_CATEGORY(logOwnedProductsCheck, "OwnedProductsCheck")
Q_LOGGING_CATEGORY(logOwnedProductsRetrieval, "OwnedProductsRetrieval")
Q_LOGGING_CATEGORY(logProductDownload, "ProductDownload")
Q_LOGGING_CATEGORY(logProductInfoDownload, "ProductInfoDownload")
Q_LOGGING_CATEGORY(logProductResourcesProcessing, "ProductResourcesProcessing")
Q_LOGGING_CATEGORY(logProductsModel, "ProductsModel")
Q_LOGGING_CATEGORY(logRelocation, "Relocation")
Q_LOGGING_CATEGORY(logRpcRequestHandler, "RpcRequestHandler")
Q_LOGGING_CATEGORY(logSelfUpdate, "SelfUpdate")
Q_LOGGING_CATEGORY(logVolumeMonitor, "VolumeMonitor")

} // namespace zel::cloud::client
