#pragma once

#include "IVolumeMonitor.h"

namespace zel::cloud::client {

class VolumeMonitorImpl;

// The client's volume monitor: its implementation does the work, this object re-emits its signals.
class VolumeMonitor : public IVolumeMonitor {
    Q_OBJECT
public:
    explicit VolumeMonitor(QObject* parent = nullptr);
    ~VolumeMonitor() override;

    void start() override;
    void forgetMedia() override;
    int mediaCount() const override;
    int lockedVolumeCount() const override;

public slots:
    void checkAllVolumes() override;
    void lockVolume(const QString& path) override;
    void unlockVolume(const QString& path) override;

private slots:
    void onMediaConnected(const zel::cloud::client::MediaDescriptorInfo& medium) { emit mediaConnected(medium); }
    void onMediaRemoved(const zel::cloud::client::MediaDescriptorInfo& medium) { emit mediaRemoved(medium); }

private:
    VolumeMonitorImpl* m_impl; // a child object
};

} // namespace zel::cloud::client
