/*
 * Defines the one category function that the matching base header declares.
 */
#include "BaseLoggingCategories.h"

namespace zel::cloud::client {

Q_LOGGING_CATEGORY(logProductDownload, "ProductDownload")

} // namespace zel::cloud::client
