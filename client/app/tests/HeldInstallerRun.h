#pragma once

#include "InstallerManager.h"

#include <QObject>

#include <testsupport/WaitUntil.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zel::cloud::client::test {

// Keeps a real queue run of the installer manager busy: the run waits in its `started` signal,
// on its pool thread, until release(). The held artifact names no product and then fails.
class HeldInstallerRun {
public:
    explicit HeldInstallerRun(InstallerManager& installer)
        : m_installer(installer)
    {
        m_connection = QObject::connect(&installer, &InstallerManager::started, [this](const InstallableArtifact&) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_released.wait(lock, [this] { return m_isReleased; });
        });
        InstallableArtifact artifact;
        artifact.name = QStringLiteral("Held");
        artifact.type = 1;
        installer.enqueue({artifact});
        waitForProcessingState(1);
    }
    ~HeldInstallerRun()
    {
        release();
        QObject::disconnect(m_connection);
    }

    // Lets the run end and waits until the queue is idle again.
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_isReleased = true;
        }
        m_released.notify_all();
        waitForProcessingState(0);
    }

private:
    void waitForProcessingState(int state) const
    {
        zel::test::waitUntil([&] { return m_installer.processingState() == state; });
    }

    InstallerManager& m_installer;
    QMetaObject::Connection m_connection;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_isReleased = false;
};

} // namespace zel::cloud::client::test
