#pragma once

#include <QLoggingCategory>

namespace zel::cloud::client {

// The logging categories of the catalogue, the downloads and the install media;
// each function makes its category on first use.
Q_DECLARE_LOGGING_CATEGORY(logDownloadCheck)
Q_DECLARE_LOGGING_CATEGORY(logInstalledProducts)
Q_DECLARE_LOGGING_CATEGORY(logOwnedProductsCheck)
Q_DECLARE_LOGGING_CATEGORY(logProductInfoDownload)
Q_DECLARE_LOGGING_CATEGORY(logProductsModel)
Q_DECLARE_LOGGING_CATEGORY(logVolumeMonitor)

} // namespace zel::cloud::client
