#pragma once

#include "commons/UPID.h"
#include "commons/VersionNumber.h"

#include <QMetaType>
#include <QString>

#include <tuple>

namespace zel::cloud::client {

// One artifact an installer can install: a product's installer, downloaded or on an install
// medium, or a content library's folder. Copied by value across threads.
struct InstallableArtifact {
    commons::UPID upid;
    QString name; // display name; "%1 Player" for a player edition
    qint32 type = 0; // ProductDownload::eType: 1 full product, 2 update, 3 player, 4 content library
    commons::VersionNumber version;
    quint64 size = 0; // installer bytes, 0 for a content library
    bool isLocal = false; // on an install medium or chosen by the user: never deleted afterwards
    QString installerPath;

    friend bool operator==(const InstallableArtifact& a, const InstallableArtifact& b)
    {
        return a.upid == b.upid && a.name == b.name && a.type == b.type && a.version == b.version && a.size == b.size
            && a.isLocal == b.isLocal && a.installerPath == b.installerPath;
    }
    friend bool operator!=(const InstallableArtifact& a, const InstallableArtifact& b) { return !(a == b); }
    // Field by field in declaration order.
    friend bool operator<(const InstallableArtifact& a, const InstallableArtifact& b)
    {
        if (a.upid != b.upid)
            return a.upid < b.upid;
        if (a.name != b.name)
            return a.name < b.name;
        if (a.type != b.type)
            return a.type < b.type;
        if (a.version != b.version)
            return a.version < b.version;
        return std::tie(a.size, a.isLocal, a.installerPath) < std::tie(b.size, b.isLocal, b.installerPath);
    }
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::InstallableArtifact)
