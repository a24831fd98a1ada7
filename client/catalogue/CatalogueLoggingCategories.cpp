/*
 * Defines the categories that the header declares; the quoted text is the name by which logging
 * rules switch a category on or off.
 */
#include "CatalogueLoggingCategories.h"

namespace zel::cloud::client {

Q_LOGGING_CATEGORY(logDownloadCheck, "download.check")
Q_LOGGING_CATEGORY(logInstalledProducts, "InstalledProducts")
Q_LOGGING_CATEGORY(logOwnedProductsCheck, "OwnedProductsCheck")
Q_LOGGING_CATEGORY(logProductInfoDownload, "ProductInfoDownload")
Q_LOGGING_CATEGORY(logProductsModel, "ProductsModel")
Q_LOGGING_CATEGORY(logVolumeMonitor, "VolumeMonitor")

} // namespace zel::cloud::client
