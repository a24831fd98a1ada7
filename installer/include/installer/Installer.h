#pragma once

#include "installer/Exception.h"
#include "installer/InstallerConfiguration.h"

#include <atomic>
#include <memory>

namespace zel::installer {

namespace util {
class ArtifactInstaller;
class CommandExecutorDefault;
class ScopedInstallerArtifactImpl;
} // namespace util

// One installation of one product from one downloaded artifact: detect, stage, run the setup
// program, map its exit code. Blocks the calling thread; one installation per process at a time.
class Installer {
public:
    // Detects the artifact and installer type (code 1 on failure). The executor is the process
    // runner unless a caller hands in another.
    static std::unique_ptr<Installer> create(const InstallerConfiguration& configuration,
        std::shared_ptr<util::CommandExecutorDefault> executor = nullptr);
    ~Installer();
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // Once per Installer (a second call throws code 20). Throws Exception.
    InstallResult install();

    void detectInstallerType();
    const InstallerConfiguration& configuration() const { return m_configuration; }

private:
    Installer(const InstallerConfiguration& configuration, std::shared_ptr<util::CommandExecutorDefault> executor);

    // Destroyed in reverse order: back-end, staged artifact (whose clean-up reports into
    // m_exitState), executor, configuration.
    InstallerConfiguration m_configuration;
    std::shared_ptr<util::CommandExecutorDefault> m_executor;
    std::atomic<bool> m_started{false};
    ExitState m_exitState = ExitState::None;
    std::unique_ptr<util::ScopedInstallerArtifactImpl> m_artifact;
    std::unique_ptr<util::ArtifactInstaller> m_backend;
};

// Whether a product's installations always ask for a restart (exact match of the name).
bool isOnRestartList(const std::string& productName);

} // namespace zel::installer
