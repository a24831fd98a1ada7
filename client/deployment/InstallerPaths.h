#pragma once

#include <QString>

namespace zel::cloud::client {

// Installer paths arrive as host paths (a download) or as Windows text (a record, a medium).
// The setup program gets Windows text; the client's own file work needs the host path ("" when
// the text names nothing on this machine).
QString installerWindowsText(const QString& path);
QString installerHostPath(const QString& path);

} // namespace zel::cloud::client
