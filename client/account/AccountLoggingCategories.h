#pragma once

#include <QLoggingCategory>

namespace zel::cloud::client {

// The logging categories of the service facade, the sign-ins and the self-update;
// each function makes its category on first use.
Q_DECLARE_LOGGING_CATEGORY(logAccountCreation)
Q_DECLARE_LOGGING_CATEGORY(logChangelog)
Q_DECLARE_LOGGING_CATEGORY(logDownloadMetadataRetrieval)
Q_DECLARE_LOGGING_CATEGORY(logLogin)
Q_DECLARE_LOGGING_CATEGORY(logPloomLogIn)
Q_DECLARE_LOGGING_CATEGORY(logOwnedProductsRetrieval)
Q_DECLARE_LOGGING_CATEGORY(logProductResourcesProcessing)
Q_DECLARE_LOGGING_CATEGORY(logRpcRequestHandler)
Q_DECLARE_LOGGING_CATEGORY(logSelfUpdate)

} // namespace zel::cloud::client
