#pragma once

namespace zel::cloud::client {

// One artifact an installer can install.
struct InstallableArtifact {
    friend bool operator==(const InstallableArtifact&, const InstallableArtifact&) { return true; }
};

} // namespace zel::cloud::client
