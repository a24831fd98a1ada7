#pragma once

#include "InstallableArtifact.h"

namespace zel::cloud::client {

// One installation of a product: which artifact, in which state, how far, with which message.
struct ProductInstallation {
    enum State { None = 0, Queued = 1, Installing = 2, Succeeded = 3, Failed = 4 };

    InstallableArtifact artifact;
    qint32 state = None;
    float progress = 0.0f;
    QString message;
    qint32 isContent = 0;

    friend bool operator==(const ProductInstallation& a, const ProductInstallation& b)
    {
        return a.artifact == b.artifact && a.state == b.state && a.isContent == b.isContent && a.message == b.message
            && !(a.progress < b.progress) && !(b.progress < a.progress);
    }
    friend bool operator!=(const ProductInstallation& a, const ProductInstallation& b) { return !(a == b); }
};

} // namespace zel::cloud::client
