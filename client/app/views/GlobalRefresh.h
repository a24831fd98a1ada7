#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <atomic>

namespace zel::cloud::client {
class ClientState;
class InstalledProductsScan;
class PALDownloadCheck;
class OwnedProductsCheck;
class ProductResourcesRetrieval;
class RelevantProductsModel;
}

namespace zel::cloud::client {

// Starts the installed-products scan, one download check and the resources retrieval together and
// follows every participant's refreshing state: the refresh is over once all of them have been
// quiet for 500 ms, and a new one is refused for 1000 ms after that.
//
// Built on the GUI thread and moved to the worker thread. The two timers are members without
// parent, so they stay on the GUI thread; they are driven only through this object's own signals
// and their timeouts come back queued.
class GlobalRefresh : public QObject {
    Q_OBJECT
public:
    GlobalRefresh(InstalledProductsScan& installedProductsScan, PALDownloadCheck& check1, PALDownloadCheck& check2,
        PALDownloadCheck& check3, PALDownloadCheck& check4, OwnedProductsCheck& ownedProductsCheck,
        ProductResourcesRetrieval& resourcesRetrieval, RelevantProductsModel& relevantProducts);

    // Readable from any thread.
    bool isRunning() const { return m_running; }
    bool isAllowed() const { return m_allowed; }
    QDateTime lastRefresh() const;

public slots:
    void start();

signals:
    void runningChanged(bool isRunning);
    void allowedChanged(bool isAllowed);
    void lastRefreshChanged(const QDateTime& lastRefreshTime);
    void startAreWeReallyDoneTimer();
    void stopAreWeReallyDoneTimer();
    void startFloodProtectionTimer();

private slots:
    void updateRunningState();
    void onAreWeReallyDoneTimer();
    void onFloodProtectionTimer();

private:
    bool anyParticipantRefreshing() const;

    InstalledProductsScan& m_installedProductsScan;
    PALDownloadCheck* m_downloadChecks[4];
    OwnedProductsCheck& m_ownedProductsCheck;
    ProductResourcesRetrieval& m_resourcesRetrieval;
    RelevantProductsModel& m_relevantProducts;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_allowed{true};
    QTimer m_areWeReallyDoneTimer;
    QTimer m_floodProtectionTimer;
    mutable QMutex m_lastRefreshMutex;
    QDateTime m_lastRefresh;
};

// Joins the QML mirror to the refresh: the trigger to start, the three state signals to the
// mirror's setters (run on the mirror's thread), then a copy of the current state.
void connectGlobalRefresh(ClientState& state, GlobalRefresh& refresh);

} // namespace zel::cloud::client
