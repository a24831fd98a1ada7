#pragma once

#include <QString>

namespace zel::cloud::client {

// The folder of this user's self-update files: a folder only its owner can use, below the
// system's temporary folder. Other users can neither plant nor swap the helper copied there.
// Empty when no such folder can be made or the one found is not a real folder of this user.
QString selfUpdateTemporaryFolder();

// The host file or folder a path of the download names: platform paths ("C:/..." or "C:\...")
// through the platform layer, host paths as they are. Empty when a platform path has no host form.
QString hostPathOf(const QString& path);

} // namespace zel::cloud::client
