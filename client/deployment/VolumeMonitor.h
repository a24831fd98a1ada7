#pragma once

#include "IVolumeMonitor.h"

namespace zel::cloud::client {

class InstallerManagerSignals;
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

// Keeps an install medium locked while a setup program from it runs: the start of a local
// artifact locks the volume its installer path names, its end (either way) unlocks it. A volume
// that is no known medium is left alone by the monitor.
void lockMediaDuringInstallations(InstallerManagerSignals& installers, IVolumeMonitor& volumes);

} // namespace zel::cloud::client
