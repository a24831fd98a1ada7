#pragma once

#include "MediaDescriptorInfo.h"

#include <QObject>

namespace zel::cloud::client {

// Watches for install media arriving and leaving.
class VolumeMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Volumes held locked while an installation from an install medium runs.
    virtual int lockedVolumeCount() const = 0;
    // Forgets the known media without signals, so that media present later are reported again.
    virtual void forgetMedia() {}

public slots:
    virtual void checkAllVolumes() = 0;

signals:
    void mediaConnected(const zel::cloud::client::MediaDescriptorInfo& medium);
    void mediaRemoved(const zel::cloud::client::MediaDescriptorInfo& medium);
};

} // namespace zel::cloud::client
