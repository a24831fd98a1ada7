/*
 * Defines the logging categories behind the header's declarations. Qt's filter rules match the
 * quoted names, so renaming one detaches it from existing rules; the dotted name can also be
 * matched by a prefix wildcard.
 */
#include "AccountLoggingCategories.h"

namespace zel::cloud::client {

Q_LOGGING_CATEGORY(logAccountCreation, "AccountCreation")
Q_LOGGING_CATEGORY(logChangelog, "Changelog")
Q_LOGGING_CATEGORY(logDownloadMetadataRetrieval, "download.metadata_retrieval")
Q_LOGGING_CATEGORY(logLogin, "Login")
Q_LOGGING_CATEGORY(logPloomLogIn, "PloomLogIn")
Q_LOGGING_CATEGORY(logOwnedProductsRetrieval, "OwnedProductsRetrieval")
Q_LOGGING_CATEGORY(logProductResourcesProcessing, "ProductResourcesProcessing")
Q_LOGGING_CATEGORY(logRpcRequestHandler, "RpcRequestHandler")
Q_LOGGING_CATEGORY(logSelfUpdate, "SelfUpdate")

} // namespace zel::cloud::client
