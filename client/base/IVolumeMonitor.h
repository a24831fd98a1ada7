#pragma once

#include "MediaDescriptorInfo.h"

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// Watches for install media arriving and leaving.
class IVolumeMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts watching the volumes' arrivals and removals, then looks at every present volume.
    virtual void start() {}
    // Forgets the known media without signals, so that media present later are reported again.
    virtual void forgetMedia() {}
    virtual int mediaCount() const { return 0; }
    // Known media held locked while an installation from them runs.
    virtual int lockedVolumeCount() const = 0;

public slots:
    virtual void checkAllVolumes() = 0;
    virtual void lockVolume(const QString& path) { Q_UNUSED(path) }
    virtual void unlockVolume(const QString& path) { Q_UNUSED(path) }

signals:
    void mediaConnected(const zel::cloud::client::MediaDescriptorInfo& medium);
    void mediaRemoved(const zel::cloud::client::MediaDescriptorInfo& medium);
};

} // namespace zel::cloud::client
