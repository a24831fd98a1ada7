#pragma once

#include <QObject>

namespace zel::cloud::client {

// Watches for install media arriving and leaving.
class VolumeMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Volumes held locked while an installation from an install medium runs.
    virtual int lockedVolumeCount() const = 0;

public slots:
    virtual void checkAllVolumes() = 0;
};

} // namespace zel::cloud::client
