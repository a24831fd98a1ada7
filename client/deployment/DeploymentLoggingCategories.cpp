/*
 * Defines the two logging categories under the names "installation" and "Relocation".
 */
#include "DeploymentLoggingCategories.h"

namespace zel::cloud::client {

Q_LOGGING_CATEGORY(logInstallation, "installation")
Q_LOGGING_CATEGORY(logRelocation, "Relocation")

} // namespace zel::cloud::client
