#pragma once

#include "MediaDescriptorInfo.h"

#include <QAbstractNativeEventFilter>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <map>

namespace zel::cloud::client {

class VolumeMonitorImpl;

// Turns the platform's volume arrival and removal messages into the monitor's handling. Never
// consumes a message.
class VolumeMonitorEventFilter : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit VolumeMonitorEventFilter(VolumeMonitorImpl* parent);
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    VolumeMonitorImpl& m_monitor;
};

// The known install media by volume, and what finds and forgets them.
class VolumeMonitorImpl : public QObject {
    Q_OBJECT
public:
    explicit VolumeMonitorImpl(QObject* parent = nullptr);
    ~VolumeMonitorImpl() override;

    void start();
    void checkAllVolumes();
    void forgetMedia();
    int mediaCount() const;
    int lockedVolumeCount() const;
    void setVolumeLocked(const QString& volume, bool locked);

    // "A:/" to "Z:/" for every present drive letter, in rising order.
    static QStringList presentVolumes();
    void onVolumeConnected(const QString& volume);
    void onVolumeRemoved(const QString& volume);

signals:
    void mediaConnected(const zel::cloud::client::MediaDescriptorInfo& medium);
    void mediaRemoved(const zel::cloud::client::MediaDescriptorInfo& medium);

private:
    mutable QMutex m_mutex;
    std::map<QString, MediaDescriptorInfo> m_media;
    VolumeMonitorEventFilter* m_filter; // a child object
    bool m_filterInstalled = false;
};

} // namespace zel::cloud::client
