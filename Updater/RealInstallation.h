#pragma once

#include "Installation.h"

#include "installer/InstallerConfiguration.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zel::cloud::client::selfupdatehelper {

class InstallationEventLogger;

// Runs the installer library once per start on a thread of the global thread pool. Status and
// progress are atomics; the signals come from the worker's thread. Deletes the installer after a
// success; after a failure it stays for the retry. The event logger is not owned.
class RealInstallation : public Installation {
    Q_OBJECT

public:
    RealInstallation(const zel::installer::InstallerConfiguration& configuration, InstallationEventLogger* logger,
        QObject* parent = nullptr);
    // Waits for a running worker.
    ~RealInstallation() override;

    Status status() const override;
    float progress() const override;

    // Returns once no worker runs (the worker still deletes the installer after `succeeded`).
    void waitForWorker();

public slots:
    void start() override;

private:
    void run();
    void fail(const QString& what, const QString* detail);
    void changeStatus(Status status);
    void updateProgress(float value);

    zel::installer::InstallerConfiguration m_configuration;
    std::atomic<qint32> m_status{NotStarted};
    std::atomic<float> m_progress{0.0f};
    InstallationEventLogger* m_logger;

    std::mutex m_workerMutex;
    std::condition_variable m_workerEnded;
    // A retry may start the next worker while the last one is still printing its failure.
    int m_workers = 0;
};

} // namespace zel::cloud::client::selfupdatehelper
