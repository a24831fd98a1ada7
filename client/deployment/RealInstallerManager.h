#pragma once

#include "InstallerManager.h"

#include "installer/Installer.h"

#include <QFuture>
#include <QString>

#include <deque>
#include <functional>
#include <list>
#include <mutex>

namespace zel::cloud::client {
class IEasyPAL;
class Configuration;
class IProductReinstallationModel;
}

namespace zel::cloud::client {

// The installer queue without the installer type: the queue, the installation record, the
// outcome and its signals. RealInstallerManager adds how one installation runs.
class RealInstallerManagerBase : public InstallerManager {
public:
    // True when the artifact's installer may run (a downloaded one still has the checked bytes).
    using InstallerCheck = std::function<bool(const InstallableArtifact&)>;

    RealInstallerManagerBase(IEasyPAL& pal, Configuration& configuration, const QString& workingDirectory,
        IProductReinstallationModel& reinstallation, QObject* parent = nullptr);
    ~RealInstallerManagerBase() override;

    int processingState() const override;
    void enqueue(const QList<InstallableArtifact>& artifacts) override;

    // Set by the shell once the catalogue that knows the downloads is built; until then every
    // installer may run.
    void setInstallerCheck(InstallerCheck check);

    // The installation record of the artifact; throws std::runtime_error with the user's text.
    zel::installer::InstallerConfiguration makeConfiguration(const InstallableArtifact& artifact);

protected:
    // Creates the installer from the record and installs; the installer is gone on return.
    virtual zel::installer::InstallResult runInstaller(const zel::installer::InstallerConfiguration& configuration) = 0;
    // The derived destructor waits here, while runInstaller still exists.
    void waitForRuns();

private:
    void processQueue();
    void install(const InstallableArtifact& artifact, bool& restartRequested);
    bool reinstallFlag(const InstallableArtifact& artifact) const;
    void deleteInstaller(const InstallableArtifact& artifact) const;

    IEasyPAL& m_pal;
    Configuration& m_configuration;
    IProductReinstallationModel& m_reinstallation;
    const QString m_workingDirectory;

    mutable std::mutex m_queueMutex;
    std::deque<InstallableArtifact> m_queue;
    int m_processing = 0;

    std::mutex m_checkMutex;
    InstallerCheck m_check;

    std::mutex m_runsMutex;
    std::list<QFuture<void>> m_runs;
    bool m_cancelOnWait = false;
};

// The client's installer queue over an installer type with `create(configuration)` and
// `install()`: the installer library's, or a test's.
template <typename InstallerType = zel::installer::Installer>
class RealInstallerManager : public RealInstallerManagerBase {
public:
    using RealInstallerManagerBase::RealInstallerManagerBase;
    ~RealInstallerManager() override { waitForRuns(); }

protected:
    zel::installer::InstallResult runInstaller(const zel::installer::InstallerConfiguration& configuration) override
    {
        // Destroyed before the outcome is signalled: that takes down a mounted image or an unzip folder.
        auto installer = InstallerType::create(configuration);
        return installer->install();
    }
};

// Appends a folder name as one path element: one backslash between them, none after a separator
// or a drive colon.
std::wstring appendPathElement(const std::wstring& folder, const std::wstring& name);

} // namespace zel::cloud::client
