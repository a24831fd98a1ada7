#pragma once

#include "WaitForProcess.h"

#include <atomic>
#include <chrono>

namespace zel::cloud::client::selfupdatehelper {

class InstallationEventLogger;

// Waits, blocking the calling thread, for the process of an id to end: at most ten checks, one
// pause apart (a second in the program). A time-out is reported to the event logger (not owned).
class RealWaitForProcess : public WaitForProcess {
    Q_OBJECT

public:
    RealWaitForProcess(quint32 processId, InstallationEventLogger* logger,
        std::chrono::milliseconds pause = std::chrono::seconds(1), QObject* parent = nullptr);

    Status status() const override;

public slots:
    void start() override;

private:
    void changeStatus(Status status);

    quint32 m_processId;
    InstallationEventLogger* m_logger;
    std::atomic<qint32> m_status{NotStarted};
    std::chrono::milliseconds m_pause;
};

} // namespace zel::cloud::client::selfupdatehelper
