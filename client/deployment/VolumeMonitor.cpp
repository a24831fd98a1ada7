#include "VolumeMonitor.h"

#include "VolumeMonitorImpl.h"

namespace zel::cloud::client {

VolumeMonitor::VolumeMonitor(QObject* parent)
    : IVolumeMonitor(parent)
    , m_impl(new VolumeMonitorImpl(this))
{
    connect(m_impl, &VolumeMonitorImpl::mediaConnected, this, &VolumeMonitor::onMediaConnected);
    connect(m_impl, &VolumeMonitorImpl::mediaRemoved, this, &VolumeMonitor::onMediaRemoved);
}

VolumeMonitor::~VolumeMonitor() = default;

void VolumeMonitor::start() { m_impl->start(); }
void VolumeMonitor::forgetMedia() { m_impl->forgetMedia(); }
int VolumeMonitor::mediaCount() const { return m_impl->mediaCount(); }
int VolumeMonitor::lockedVolumeCount() const { return m_impl->lockedVolumeCount(); }
void VolumeMonitor::checkAllVolumes() { m_impl->checkAllVolumes(); }
void VolumeMonitor::lockVolume(const QString& path) { m_impl->setVolumeLocked(path, true); }
void VolumeMonitor::unlockVolume(const QString& path) { m_impl->setVolumeLocked(path, false); }

} // namespace zel::cloud::client
