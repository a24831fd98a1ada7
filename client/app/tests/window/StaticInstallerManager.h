#pragma once

#include "InstallerManager.h"

#include <atomic>

namespace zel::cloud::client {

// A test's installer manager: installs nothing; its processing state is whatever it was last set
// to (0 when built).
class StaticInstallerManager : public InstallerManager {
public:
    int processingState() const override { return m_processingState; }
    void enqueue(const QList<InstallableArtifact>&) override {}

    void setProcessingState(int state) { m_processingState = state; }

private:
    std::atomic<int> m_processingState{0};
};

} // namespace zel::cloud::client
