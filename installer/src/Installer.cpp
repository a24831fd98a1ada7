/*
 * Drives one installation from a configuration to an InstallResult. create() builds the object and
 * fills in the artifact kind and installer type that the caller left open; install() then stages
 * an archive or disk image if there is one, picks the back end by type, runs it and collects its
 * flags. Both steps update the object's own copy of the configuration, so later steps see the
 * detected type. One object serves a single install() call.
 */
#include "installer/Installer.h"

#include "WideText.h"
#include "installer/util/ArtifactInstaller.h"
#include "installer/util/CommandExecutorDefault.h"
#include "installer/util/ScopedInstallerArtifactImpl.h"

#include <oslayer/Files.h>

#include <map>

namespace zel::installer {

extern const char* const kRestartList[];
extern const std::size_t kRestartListSize;

namespace {

struct Detected {
    ArtifactKind kind;
    InstallerType type;
};

// Keys are lower case with the leading dot, matching the lowered extension in
// detectInstallerType(). Containers carry InstallerType::None because their content decides the
// type during staging. The types for .pkg, .app and .deb are recognised here, but install() ends
// in an InvalidConfiguration exception for them.
const std::map<std::wstring, Detected>& extensions()
{
    static const std::map<std::wstring, Detected> table{
        {L".iso", {ArtifactKind::Iso, InstallerType::None}},
        {L".zip", {ArtifactKind::Zip, InstallerType::None}},
        {L".dmg", {ArtifactKind::Dmg, InstallerType::None}},
        {L".pkg", {ArtifactKind::File, InstallerType::Pkg}},
        {L".app", {ArtifactKind::File, InstallerType::App}},
        {L".exe", {ArtifactKind::File, InstallerType::InstallAwareExe}},
#ifndef ORVANE_INSTALLER_UPSHIFT
        {L".deb", {ArtifactKind::File, InstallerType::Deb}},
#endif
    };
    return table;
}

} // namespace

// Compares the whole name with case, so a name that differs in one letter's case is not on the
// list.
bool isOnRestartList(const std::string& productName)
{
    for (std::size_t i = 0; i < kRestartListSize; ++i) {
        if (productName == kRestartList[i])
            return true;
    }
    return false;
}

Installer::Installer(const InstallerConfiguration& configuration, std::shared_ptr<util::CommandExecutorDefault> executor)
    : m_configuration(configuration)
    , m_executor(std::move(executor))
{
    if (!m_executor)
        m_executor = std::make_shared<util::CommandExecutorDefault>();
}

// The artifact's destructor may still report through a callback that writes m_exitState, so it is
// released here while the members are alive. The back end goes before the staged files it was run
// on.
Installer::~Installer()
{
    m_backend.reset();
    m_artifact.reset();
}

// Detection runs before the object is handed out, so a configuration whose type cannot be settled
// throws here and not in install().
std::unique_ptr<Installer> Installer::create(const InstallerConfiguration& configuration,
    std::shared_ptr<util::CommandExecutorDefault> executor)
{
    std::unique_ptr<Installer> installer(new Installer(configuration, std::move(executor)));
    installer->detectInstallerType();
    return installer;
}

void Installer::detectInstallerType()
{
    InstallerConfiguration& c = m_configuration;
    if (c.installerPath.empty())
        throw Exception(ErrorCode::InvalidConfiguration, "the installer path cannot be empty");
#ifdef ORVANE_INSTALLER_UPSHIFT
    if (c.tempDirectory.empty())
        throw Exception(ErrorCode::InvalidConfiguration, "the temp path cannot be empty");
    if (!c.useInstallerDefaults && c.targetDirectory.empty() && c.contentDirectory.empty())
        throw Exception(ErrorCode::InvalidConfiguration, "you must specify at least an install path or a content path");
    if (c.productName.empty())
        throw Exception(ErrorCode::InvalidConfiguration, "the product name cannot be empty");
    if (c.internalName.empty())
        c.internalName = c.productName;
#endif
    const std::wstring extension = detail::lowerAscii(detail::extensionOf(c.installerPath));
    const auto found = extensions().find(extension);
    // A kind set by the caller wins over the extension. With None, setup.EXE is looked up as .exe
    // and gives File, then InstallAwareExe below.
    if (c.artifactKind == ArtifactKind::None) {
        if (found == extensions().end())
            throw Exception(ErrorCode::InvalidConfiguration, "could not detect the installer type");
        c.artifactKind = found->second.kind;
    }
    // The second test catches a caller who forces File on, say, disk.iso without naming a type:
    // the table entry is a container and has no type to offer.
    if (c.artifactKind == ArtifactKind::File && c.installerType == InstallerType::None) {
        if (found == extensions().end() || found->second.kind != ArtifactKind::File)
            throw Exception(ErrorCode::InvalidConfiguration, "could not detect the installer type");
        c.installerType = found->second.type;
    }
}

InstallResult Installer::install()
{
    // The atomic exchange lets one caller through even if two threads arrive together. The flag is
    // not cleared after a failure, so a second attempt needs a new Installer.
    if (m_started.exchange(true))
        throw Exception(ErrorCode::AlreadyStarted);
    InstallerConfiguration& c = m_configuration;
    std::wstring pathToRun = c.installerPath;

    if (c.artifactKind != ArtifactKind::File) {
        m_artifact.reset();
        m_artifact = std::make_unique<util::ScopedInstallerArtifactImplWin>(
            c.artifactKind, c.installerPath, c.tempDirectory, m_executor,
            [this](ExitState state) { m_exitState = state; });
        // For a container of type None, staging finds out the type, so this has to precede the
        // choice of the back end.
        c.installerType = m_artifact->stage(c.installerType);
        pathToRun = m_artifact->installerPath();
    }

    m_backend.reset();
    if (c.installerType == InstallerType::InstallAwareExe)
        m_backend = std::make_unique<util::InstallAwareExeInstaller>(c, m_executor.get());
    else if (c.installerType == InstallerType::Wix)
        m_backend = std::make_unique<util::WixInstaller>(c, m_executor.get());
    else
        throw Exception(ErrorCode::InvalidConfiguration, "no installer back-end for this installer type");

    // For a plain file this is the first look at the disk. An unsupported type has thrown by now,
    // so it is reported ahead of a missing file.
    if (!zel::os::entryExists(detail::narrow(c.installerPath)))
        throw Exception(ErrorCode::InstallerNotFound);

    m_backend->install(pathToRun);

    InstallResult result;
    // Either source is enough: the product is on the restart list, or the setup program returned
    // exit code 110.
    result.restartState = (isOnRestartList(c.productName) || m_backend->restartRequired) ? 1 : 0;
    result.succeeded = m_backend->succeeded ? 1 : 0;
    result.exitState = static_cast<std::int32_t>(m_exitState);
    result.messages = m_backend->messages;
    return result;
}

} // namespace zel::installer
