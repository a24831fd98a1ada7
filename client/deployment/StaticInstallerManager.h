#pragma once

#include "InstallerManager.h"
#include <atomic>

namespace zel::cloud::client {

// An installer manager whose processing state is whatever it was last set to (0 when built).
class StaticInstallerManager : public InstallerManager {
public:
    StaticInstallerManager(IEasyPAL&, Configuration&, const QString&, ProductReinstallationModel&) {}
    int processingState() const override { return m_processingState; }

    void setProcessingState(int state) { m_processingState = state; }

    private:
    std::atomic<int> m_processingState{0};
};

} // namespace zel::cloud::client
