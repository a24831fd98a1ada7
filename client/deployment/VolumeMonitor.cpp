/*
 * Forwards the volume monitor's calls to its implementation object and emits that object's signals
 * again as its own. The free function at the end links installer signals to volume locks: a
 * started local artifact locks its volume, and success or failure unlocks it.
 */
#include "VolumeMonitor.h"

#include "InstallerManagerSignals.h"
#include "VolumeMonitorImpl.h"

namespace zel::cloud::client {

VolumeMonitor::VolumeMonitor(QObject* parent)
    : IVolumeMonitor(parent)
    , m_impl(new VolumeMonitorImpl(this))
{
    // Connected during construction, before start can run the first scan, so the media found by
    // that scan are announced too.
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

namespace {

// "D:/" of "D:/Installers/Setup.exe" or of "D:\Setup.exe", as the monitor keys its media.
QString mediumVolume(const InstallableArtifact& artifact)
{
    // Keeps the letter and colon and drops whichever slash followed, because the monitor looks
    // volumes up by exact text.
    return artifact.installerPath.left(2) + QStringLiteral("/");
}

} // namespace

void lockMediaDuringInstallations(InstallerManagerSignals& installers, IVolumeMonitor& volumes)
{
    // The queue signals from its pool thread: the monitor's thread handles them, in order.
    QObject::connect(&installers, &InstallerManagerSignals::started, &volumes, [&volumes](const InstallableArtifact& a) {
        if (a.isLocal)
            volumes.lockVolume(mediumVolume(a));
    });
    QObject::connect(&installers, &InstallerManagerSignals::succeeded, &volumes,
        [&volumes](const InstallableArtifact& a) {
            // Success and failure need the same unlock; with one of them left out, the volume
            // would stay locked after that outcome.
            if (a.isLocal)
                volumes.unlockVolume(mediumVolume(a));
        });
    QObject::connect(&installers, &InstallerManagerSignals::failed, &volumes, [&volumes](const InstallableArtifact& a) {
        if (a.isLocal)
            volumes.unlockVolume(mediumVolume(a));
    });
}

} // namespace zel::cloud::client
