#pragma once

#include "InstallableArtifact.h"

#include <QMetaType>
#include <QString>

namespace zel::cloud::client {

// One product's installation record: what is or was installed, how far, and the failure text.
struct ProductInstallation {
    enum State : qint32 {
        None = 0,
        Queued = 1,
        Installing = 2,
        Succeeded = 3,
        Failed = 4
    };

    InstallableArtifact artifact;
    qint32 state = None;
    float progress = 0.0f;
    QString message; // the failure's user text
    qint32 isContent = 0; // 1 for a content library's record

    friend bool operator==(const ProductInstallation& a, const ProductInstallation& b)
    {
        return a.artifact == b.artifact && a.state == b.state && a.isContent == b.isContent && a.message == b.message
            && !(a.progress < b.progress) && !(b.progress < a.progress);
    }
    friend bool operator!=(const ProductInstallation& a, const ProductInstallation& b) { return !(a == b); }
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::ProductInstallation)
