#pragma once

#include <QMetaType>

namespace zel::cloud::client {

// Whether the helper tool is installed: 0 and 1 are the two permission states, 2 is installed.
enum HelperToolInstallStatus : int {
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::HelperToolInstallStatus)
