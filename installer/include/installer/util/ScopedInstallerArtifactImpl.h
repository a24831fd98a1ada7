#pragma once

#include "installer/InstallerConfiguration.h"
#include "installer/util/CommandExecutorDefault.h"

#include <functional>
#include <memory>
#include <string>

namespace zel::isomount {
class VirtualDiskImpl;
}

namespace zel::installer::util {

// A downloaded artifact made reachable for one installation: a mounted image or an unzip folder,
// with the setup program found inside. Undone when the object goes; trouble then only reaches
// exitCallback.
class ScopedInstallerArtifactImpl {
public:
    ScopedInstallerArtifactImpl(ArtifactKind kind, std::wstring artifactPath,
        std::shared_ptr<CommandExecutorDefault> executor,
        std::function<void(ExitState)> exitCallback);
    virtual ~ScopedInstallerArtifactImpl();

    // Mounts or unzips, finds the setup program and answers the installer type to use. Throws Exception.
    virtual InstallerType stage(InstallerType installerType) = 0;
    virtual bool mount() = 0;
    virtual void unmount() = 0;

    const std::wstring& installerPath() const { return installerFilePath; }
    const std::wstring& stagedFolder() const { return stagingDirectory; }

protected:
    ArtifactKind kind;
    std::wstring artifactPath;
    std::wstring stagingDirectory;
    std::wstring installerFilePath;
    std::shared_ptr<CommandExecutorDefault> executor;
    std::function<void(ExitState)> exitCallback;
};

class ScopedInstallerArtifactImplWin : public ScopedInstallerArtifactImpl {
public:
    // For a ZIP artifact the unzip folder is made here, below tempDirectory (code 19 on failure).
    ScopedInstallerArtifactImplWin(ArtifactKind kind, std::wstring artifactPath, const std::wstring& tempDirectory,
        std::shared_ptr<CommandExecutorDefault> executor,
        std::function<void(ExitState)> exitCallback);
    ~ScopedInstallerArtifactImplWin() override;

    InstallerType stage(InstallerType installerType) override;
    bool mount() override;
    void unmount() override;

    // The setup program in a folder, looking through single wrapping folders. Throws code 2 or 19.
    static std::wstring find(const std::wstring& folder);

private:
    void report(ExitState state);

    std::unique_ptr<zel::isomount::VirtualDiskImpl> virtualDisk;
    bool mounted = false;
};

} // namespace zel::installer::util
