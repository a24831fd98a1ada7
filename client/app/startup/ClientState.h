#pragma once

#include <QDateTime>
#include <QObject>

namespace zel::cloud::client {

// The refresh button's state for QML ("backend.applicationState"): mirrors GlobalRefresh, which
// runs on the worker thread, through queued signals. Lives on the GUI thread.
class ClientState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool globalRefreshRunning READ globalRefreshRunning NOTIFY globalRefreshRunningChanged)
    Q_PROPERTY(bool globalRefreshEnabled READ globalRefreshEnabled NOTIFY globalRefreshEnabledChanged)
    Q_PROPERTY(QDateTime lastGlobalRefreshTime READ lastGlobalRefreshTime NOTIFY lastGlobalRefreshTimeChanged)
public:
    explicit ClientState(QObject* parent = nullptr)
        : QObject(parent) {}

    bool globalRefreshRunning() const { return m_globalRefreshRunning; }
    bool globalRefreshEnabled() const { return m_globalRefreshEnabled; }
    QDateTime lastGlobalRefreshTime() const { return m_lastGlobalRefreshTime; }

    // Fed by the refresh only; each emits only on a change.
    void setGlobalRefreshRunning(bool running);
    void setGlobalRefreshEnabled(bool enabled);
    void setLastGlobalRefreshTime(const QDateTime& time);

public slots:
    // Asks for a refresh only while one is allowed and none runs.
    void startGlobalRefresh();

signals:
    void globalRefreshRunningChanged(bool isRunning);
    void globalRefreshEnabledChanged(bool isEnabled);
    void lastGlobalRefreshTimeChanged(const QDateTime& lastGlobalRefreshTime);
    void globalRefreshTriggered();

private:
    bool m_globalRefreshRunning = false;
    bool m_globalRefreshEnabled = false;
    QDateTime m_lastGlobalRefreshTime;
};

} // namespace zel::cloud::client
