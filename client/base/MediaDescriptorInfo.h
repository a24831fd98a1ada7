#pragma once

#include "commons/UPID.h"
#include "commons/VersionNumber.h"

#include <QMetaType>
#include <QString>
#include <QVector>

#include <string>

namespace zel::cloud::client {

// The descriptor of an install medium: its volume, the bundle it carries and the installers on it.
struct MediaDescriptorInfo {
    struct LocalArtifact {
        commons::UPID upid;
        commons::VersionNumber version;
        std::wstring filePath; // as the descriptor gives it, relative to the volume's root
    };

    QString volume; // a drive letter followed by ":/"
    commons::UPID bundleUpid;
    commons::VersionNumber bundleVersion;
    QVector<LocalArtifact> localArtifacts;
    bool locked = true;
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::MediaDescriptorInfo)
