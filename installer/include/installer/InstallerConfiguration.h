#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zel::installer {

// What an installer path is. The numbers are stored and passed between programs.
enum class ArtifactKind : std::int32_t {
    None = 0,
    File = 1,
    Dmg = 2,
    Iso = 3,
    Zip = 4
};

// Which setup program. Only InstallAwareExe and Wix have a back-end here.
enum class InstallerType : std::int32_t {
    None = 0,
    Pkg = 1,
    App = 2,
    InstallAwareExe = 3,
    Wix = 4,
    Deb = 5
};

// Trouble while undoing the staging of an artifact, reported through a callback.
enum class ExitState : std::int32_t {
    None = 0,
    UnmountFailed = 1,
    CleanupFailed = 2
};

struct ComponentSelection {
    std::wstring directory;
    bool selected = false;
};

// One installation, copied by value into everything that needs it. Paths are Windows text: the setup
// program gets them unchanged and reaches the files through the platform layer.
struct InstallerConfiguration {
    bool silent = false;
    // Leaves folders and components to the setup program (InstallAware only).
    bool useInstallerDefaults = false;
    // Carried with the record for the caller; no back-end reads it.
    bool reservedFlag = false;
    // False deselects the Praxide component of an InstallAware setup.
    bool installPraxide = false;
    ArtifactKind artifactKind = ArtifactKind::None;
    InstallerType installerType = InstallerType::None;
    std::wstring installerPath;
    std::wstring targetDirectory;
    std::wstring contentDirectory;
    std::wstring tempDirectory;
    std::string executableName;
    std::string productName;
    std::string internalName;
    // By component type, in ascending order.
    std::map<std::uint32_t, ComponentSelection> components;
    // 0.0 before the setup program starts, 1.0 after it ended with a success code; on the installing thread.
    std::function<void(float)> progress;
};

struct InstallResult {
    std::int32_t restartState = 0; // 1: restart required
    std::int32_t exitState = 0; // the last ExitState the staged artifact reported
    std::int32_t succeeded = 0;
    std::vector<std::string> messages;
};

} // namespace zel::installer
