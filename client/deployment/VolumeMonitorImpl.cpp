/*
 * Finds install media by looking for a descriptor file on the present volumes and keeps the known
 * ones in a map keyed by volume, such as "D:/". Volumes come in from a full check or from device
 * messages, which the event filter translates into the same connect and remove handlers. The mutex
 * guards the map, while file reading and signals stay outside it. A volume is announced once when
 * it becomes known and once when it is removed.
 */
#include "VolumeMonitorImpl.h"

#include "MediumDescriptor.h"
#include "CatalogueLoggingCategories.h"

#include "oslayer/DeviceEvents.h"
#include "oslayer/Drives.h"
#include "oslayer/HostPath.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <exception>
#include <optional>

namespace zel::cloud::client {

namespace {

// The low 26 bits, one for each drive letter: bit 0 is A and bit 25 is Z.
constexpr std::uint32_t kDriveBits = (1u << 26) - 1;

QString describe(const MediaDescriptorInfo& medium)
{
    QStringList lines;
    lines << QStringLiteral("Bundle UPID    : ") + QString::fromStdString(medium.bundleUpid.toString())
          << QStringLiteral("Bundle version : ") + QString::fromStdString(medium.bundleVersion.toString(4))
          << QStringLiteral("No. artifacts  : ") + QString::number(medium.localArtifacts.size());
    for (const MediaDescriptorInfo::LocalArtifact& artifact : medium.localArtifacts) {
        QString path = QString::fromStdWString(artifact.filePath);
        // The ampersand must be doubled before quotes are escaped, or the ampersand added for a
        // quote would be doubled as well. For example, a&"b becomes a&&"b and then a&&&"b.
        path.replace(QLatin1Char('&'), QStringLiteral("&&")).replace(QLatin1Char('"'), QStringLiteral("&\""));
        lines << QString() << QStringLiteral("UPID    : ") + QString::fromStdString(artifact.upid.toString())
              << QStringLiteral("Version : ") + QString::fromStdString(artifact.version.toString(4))
              << QStringLiteral("Path    : \"") + path + QLatin1Char('"');
    }
    return lines.join(QLatin1Char('\n'));
}

// The descriptor's bytes, or nothing when the volume has none.
std::optional<QByteArray> readDescriptor(const QString& volume)
{
    const std::string windowsPath = (volume + QStringLiteral("medium.wkm")).toStdString();
    const auto host = os::toHostPath(windowsPath);
    if (!host)
        return std::nullopt;
    const QFileInfo info(QString::fromStdString(*host));
    if (!info.exists())
        return std::nullopt;
    // A descriptor is small; a huge file is not read whole into memory.
    if (info.size() > kMaximumMediumDescriptorSize)
        throw std::runtime_error("Missing or incomplete header.");
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Filesystem exception: " + file.errorString().toStdString());
    // The read is bounded as well, in case the file has grown since its size was checked. The
    // extra byte makes such a file longer than the limit instead of looking like one that just
    // fits.
    return file.read(kMaximumMediumDescriptorSize + 1);
}

} // namespace

VolumeMonitorEventFilter::VolumeMonitorEventFilter(VolumeMonitorImpl* parent)
    : QObject(parent)
    , m_monitor(*parent)
{
}

bool VolumeMonitorEventFilter::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    // The message is an untyped pointer, so the event type has to match before the cast below.
    if (eventType != os::kDeviceEventNativeType || !message)
        return false;
    const auto& event = *static_cast<const os::DeviceEvent*>(message);
    if (event.deviceType != os::DeviceKind::Volume)
        return false;
    char letter = 'Z';
    const std::uint32_t drives = event.unitMask & kDriveBits;
    // The lowest set bit gives the letter: a mask of 8 has bit 3 set, which gives D and the volume
    // "D:/".
    for (int bit = 0; bit < 26; ++bit) {
        if (drives & (1u << bit)) {
            letter = static_cast<char>('A' + bit);
            break;
        }
    }
    const QString volume = QString(QLatin1Char(letter)) + QStringLiteral(":/");
    if (event.event == os::DeviceEventCode::Arrival)
        m_monitor.onVolumeConnected(volume);
    else if (event.event == os::DeviceEventCode::RemoveComplete)
        m_monitor.onVolumeRemoved(volume);
    return false;
}

VolumeMonitorImpl::VolumeMonitorImpl(QObject* parent)
    : QObject(parent)
    , m_filter(new VolumeMonitorEventFilter(this))
{
}

VolumeMonitorImpl::~VolumeMonitorImpl()
{
    // The application holds a plain pointer to the filter, so it is taken out here, while the
    // filter still exists; as a child object it is deleted later, by the QObject destructor.
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_filter);
}

void VolumeMonitorImpl::start()
{
    // The filter goes in before the first check, so a volume that arrives in between isn't missed.
    // One seen both ways is announced once, because the map refuses the second entry. Calling
    // start again repeats just the check.
    if (!m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(m_filter);
        m_filterInstalled = true;
    }
    checkAllVolumes();
}

QStringList VolumeMonitorImpl::presentVolumes()
{
    QStringList volumes;
    for (const os::DriveEntry& drive : os::driveTable())
        volumes << QString(QLatin1Char(drive.letter)) + QStringLiteral(":/");
    return volumes;
}

void VolumeMonitorImpl::checkAllVolumes()
{
    // Visits present drives only. A known volume whose drive has vanished is dropped by its
    // removal message, not here.
    for (const QString& volume : presentVolumes())
        onVolumeConnected(volume);
}

void VolumeMonitorImpl::onVolumeConnected(const QString& volume)
{
    std::optional<QByteArray> bytes;
    MediaDescriptorInfo medium;
    try {
        // Done without the mutex, so a slow drive doesn't block the counts or the lock calls.
        bytes = readDescriptor(volume);
        if (bytes) {
            medium = parseMediumDescriptorFile(*bytes);
            medium.volume = volume;
            // A new medium starts out locked and stays so until setVolumeLocked clears it.
            medium.locked = true;
        }
    } catch (const std::exception& error) {
        qCDebug(logVolumeMonitor).noquote() << error.what();
        // An unreadable or malformed descriptor adds nothing, and a medium already known for this
        // volume stays known.
        return;
    }
    if (!bytes) {
        // A known volume whose descriptor has gone counts as removed.
        onVolumeRemoved(volume);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        // A volume already in the map keeps its entry and its lock state, and no second signal is
        // sent. Repeated checks are therefore harmless to a running installation's lock.
        if (!m_media.emplace(volume, medium).second)
            return;
        qCDebug(logVolumeMonitor).noquote() << "Volume " + volume + " connected.";
        qCDebug(logVolumeMonitor).noquote() << describe(medium);
    }
    // Emitted after the mutex is released: it isn't recursive, so a directly connected receiver
    // that asks for mediaCount would otherwise deadlock.
    emit mediaConnected(medium);
}

void VolumeMonitorImpl::onVolumeRemoved(const QString& volume)
{
    MediaDescriptorInfo medium;
    {
        QMutexLocker lock(&m_mutex);
        const auto known = m_media.find(volume);
        if (known == m_media.end())
            return;
        // Copied before the erase, because the signal below still needs the descriptor.
        medium = known->second;
        m_media.erase(known);
    }
    emit mediaRemoved(medium);
    qCDebug(logVolumeMonitor).noquote() << "Volume " + volume + " disconnected.";
}

void VolumeMonitorImpl::forgetMedia()
{
    QMutexLocker lock(&m_mutex);
    // Sends no mediaRemoved. The next check finds the map empty and announces the present media as
    // connected again.
    m_media.clear();
}

int VolumeMonitorImpl::mediaCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_media.size());
}

int VolumeMonitorImpl::lockedVolumeCount() const
{
    QMutexLocker lock(&m_mutex);
    int count = 0;
    for (const auto& entry : m_media)
        count += entry.second.locked ? 1 : 0;
    return count;
}

void VolumeMonitorImpl::setVolumeLocked(const QString& volume, bool locked)
{
    QMutexLocker lock(&m_mutex);
    const auto known = m_media.find(volume);
    if (known != m_media.end())
        known->second.locked = locked;
}

} // namespace zel::cloud::client
