#pragma once

#include <QLoggingCategory>

namespace zel::cloud::client {

// The category of the download locations, which the configuration checks and the catalogue and the
// deployment log to as well; its function makes the category on first use.
Q_DECLARE_LOGGING_CATEGORY(logProductDownload)

} // namespace zel::cloud::client
