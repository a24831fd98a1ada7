#pragma once

#include <QLoggingCategory>

namespace zel::cloud::client {

// The logging categories of the installations and the relocations;
// each function makes its category on first use.
Q_DECLARE_LOGGING_CATEGORY(logInstallation)
Q_DECLARE_LOGGING_CATEGORY(logRelocation)

} // namespace zel::cloud::client
