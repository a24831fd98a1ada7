#pragma once

#include "installer/InstallerConfiguration.h"
#include "installer/util/CommandExecutorDefault.h"

#include <string>
#include <vector>

namespace zel::installer::util {

// One back-end: builds a setup program's command line, runs it and reads its exit code.
class ArtifactInstaller {
public:
    ArtifactInstaller(InstallerConfiguration configuration, CommandExecutorDefault* executor);
    virtual ~ArtifactInstaller() = default;

    // Sets succeeded (and restartRequired) or throws Exception.
    virtual void install(const std::wstring& installerPath) = 0;

    bool restartRequired = false;
    bool succeeded = false;
    std::vector<std::string> messages;

protected:
    // Progress 0.0, TMP, execute, map, progress 1.0; a mapping that throws leaves out the 1.0.
    void run(const std::wstring& commandLine, void (*map)(std::uint32_t, ArtifactInstaller&));

    InstallerConfiguration m_configuration;
    CommandExecutorDefault* m_executor;
};

// " NAME="value\"": slashes become backslashes and a non-empty value ends in one backslash.
std::wstring formatProperty(const std::wstring& name, const std::wstring& value);

// The exit-code maps: success sets the flags, anything else throws Exception with the code.
void mapInstallAwareExitCode(std::uint32_t exitCode, ArtifactInstaller& installer);
void mapWixExitCode(std::uint32_t exitCode, ArtifactInstaller& installer);

// No outside text can change a command line: refuses (code 1) a value holding a double quote, a NUL
// or another control character, and a product name that is not a plain path element.
void checkCommandLineText(const std::wstring& value);
void checkProductName(const std::string& productName);

// contentDirectory joined with productName, one backslash between.
std::wstring contentDirectoryOf(const InstallerConfiguration& configuration);

class InstallAwareExeInstaller : public ArtifactInstaller {
public:
    using ArtifactInstaller::ArtifactInstaller;
    void install(const std::wstring& installerPath) override;
    std::wstring commandLine(const std::wstring& installerPath) const;
};

class WixInstaller : public ArtifactInstaller {
public:
    using ArtifactInstaller::ArtifactInstaller;
    void install(const std::wstring& installerPath) override;
    std::wstring commandLine(const std::wstring& installerPath) const;
};

} // namespace zel::installer::util
