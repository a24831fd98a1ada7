#pragma once

#include "InstallableArtifact.h"

#include <QUrl>

namespace zel::cloud::client {
class ProductDownloadsModel;
}

namespace zel::cloud::client {

// Whether the artifact's installer is still what the catalogue checked: a downloaded one lies in
// the download folder with the size and SHA-256 of the download record whose installer it is; a
// local one lies on the install medium of its record. Reads the whole file.
bool installerMatchesItsDownload(
    const InstallableArtifact& artifact, const ProductDownloadsModel& downloads, const QUrl& downloadFolder);

} // namespace zel::cloud::client
