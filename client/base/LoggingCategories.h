#pragma once

#include <QLoggingCategory>

namespace zel::cloud::client {

// One logging category per concern of the client; each function makes its category on first use.
Q_DECLARE_LOGGING_CATEGORY(logAccountCreation)
Q_DECLARE_LOGGING_CATEGORY(logChangelog)
Q_DECLARE_LOGGING_CATEGORY(logDownloadCheck)
Q_DECLARE_LOGGING_CATEGORY(logDownloadMetadataRetrieval)
Q_DECLARE_LOGGING_CATEGORY(logInstallation)
Q_DECLARE_LOGGING_CATEGORY(logInstalledProducts)
Q_DECLARE_LOGGING_CATEGORY(logLogin)
Q_DECLARE_LOGGING_CATEGORY(logPloomLogIn)
Q_DECLARE_LOGGING_CATEGORY(logOwnedProductsCheck)
Q_DECLARE_LOGGING_CATEGORY(logOwnedProductsRetrieval)
Q_DECLARE_LOGGING_CATEGORY(logProductDownload)
Q_DECLARE_LOGGING_CATEGORY(logProductInfoDownload)
Q_DECLARE_LOGGING_CATEGORY(logProductResourcesProcessing)
Q_DECLARE_LOGGING_CATEGORY(logProductsModel)
Q_DECLARE_LOGGING_CATEGORY(logRelocation)
Q_DECLARE_LOGGING_CATEGORY(logRpcRequestHandler)
Q_DECLARE_LOGGING_CATEGORY(logSelfUpdate)
Q_DECLARE_LOGGING_CATEGORY(logVolumeMonitor)

} // namespace zel::cloud::client
