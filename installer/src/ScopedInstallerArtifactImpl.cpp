/*
 * Makes the setup program inside a zip archive or ISO image reachable as a plain path, and undoes
 * that on destruction. The constructor reserves a new folder for a zip; stage() extracts into it
 * or mounts the image, searches the result with find() and returns the installer type.
 * stagingDirectory is the state they share: the extraction folder for a zip, the mount path for an
 * ISO. Failures to unmount or delete go to exitCallback, since a destructor has no caller to throw
 * to.
 */
#include "installer/util/ScopedInstallerArtifactImpl.h"

#include "WideText.h"
#include "gp/UnzipUtility.h"
#include "installer/Exception.h"
#include "isomount/VirtualDiskImpl.h"

#include <oslayer/DirectoryListing.h>
#include <oslayer/Files.h>

#include <cstring>
#include <stdexcept>

namespace zel::installer::util {

using detail::narrow;
using detail::widen;

namespace {

// An empty folder gives the bare name, without a separator that would make it a path from the
// root.
std::wstring joined(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/')
        return folder + name;
    return folder + L'\\' + name;
}

// Cuts at the last dot of the last component: C:\dl\pack.v2.zip gives pack.v2. Looking for the dot
// after removing the folders keeps a dot in a folder name from being taken for the extension.
std::wstring stemOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

bool isSetupExtension(const std::wstring& name)
{
    const std::wstring extension = detail::lowerAscii(detail::extensionOf(name));
    return extension == L".exe" || extension == L".wix";
}

} // namespace

ScopedInstallerArtifactImpl::ScopedInstallerArtifactImpl(ArtifactKind kind, std::wstring artifactPath,
    std::shared_ptr<CommandExecutorDefault> executor,
    std::function<void(ExitState)> exitCallback)
    : kind(kind)
    , artifactPath(std::move(artifactPath))
    , executor(std::move(executor))
    , exitCallback(std::move(exitCallback))
{
}

ScopedInstallerArtifactImpl::~ScopedInstallerArtifactImpl() = default;

ScopedInstallerArtifactImplWin::ScopedInstallerArtifactImplWin(ArtifactKind kind, std::wstring artifactPath,
    const std::wstring& tempDirectory,
    std::shared_ptr<CommandExecutorDefault> executor,
    std::function<void(ExitState)> exitCallback)
    : ScopedInstallerArtifactImpl(kind, std::move(artifactPath), std::move(executor), std::move(exitCallback))
    , virtualDisk(zel::isomount::createVirtualDisk(this->artifactPath))
{
    if (kind != ArtifactKind::Zip)
        return;
    // Reads the member, because the parameter of the same name has been moved into the base class
    // and may be empty by now.
    const std::wstring stem = stemOf(this->artifactPath);
    std::wstring candidate = joined(tempDirectory, stem);
    // Takes the first free name: pack, then pack-1, then pack-2. The destructor deletes the whole
    // tree, so a folder that was there before must not be used.
    for (unsigned counter = 1; zel::os::entryExists(narrow(candidate)); ++counter)
        candidate = joined(tempDirectory, widen(narrow(stem) + "-" + std::to_string(counter)));
    if (!zel::os::createFolder(narrow(candidate)))
        throw Exception(ErrorCode::FileSystemError, "could not create the folder " + narrow(candidate) + ": " + std::strerror(errno));
    stagingDirectory = candidate;
}

// The order matters: unmount() needs virtualDisk, and both unmount() and the deletion may call
// report(), so the callback is cleared after them. Just a zip's folder is deleted; for an ISO,
// stagingDirectory is the mounted volume.
ScopedInstallerArtifactImplWin::~ScopedInstallerArtifactImplWin()
{
    unmount();
    virtualDisk.reset();
    if (kind == ArtifactKind::Zip && !stagingDirectory.empty()) {
        if (!zel::os::deleteTree(narrow(stagingDirectory)))
            report(ExitState::CleanupFailed);
    }
    exitCallback = nullptr;
    executor.reset();
}

void ScopedInstallerArtifactImplWin::report(ExitState state)
{
    if (exitCallback)
        exitCallback(state);
}

// With a type given by the caller, the program that find() returns is used and the type is handed
// back unchanged. With another type, the extension of the program found decides. A kind that is
// neither Iso nor Zip is not unpacked, so find() sees an empty folder name and throws.
InstallerType ScopedInstallerArtifactImplWin::stage(InstallerType installerType)
{
    if (kind == ArtifactKind::Iso) {
        mount();
    } else if (kind == ArtifactKind::Zip) {
        try {
            ZEL::GP::UnzipUtility archive(artifactPath);
            archive.extract(stagingDirectory);
            archive.close();
        } catch (const std::invalid_argument& error) {
            throw Exception(ErrorCode::UnzipFailed, error.what());
        } catch (const std::runtime_error& error) {
            throw Exception(ErrorCode::UnzipFailed, error.what());
        }
    }
    if (installerType == InstallerType::InstallAwareExe || installerType == InstallerType::Wix) {
        installerFilePath = find(stagingDirectory);
        return installerType;
    }
    std::wstring found;
    try {
        found = find(stagingDirectory);
    } catch (const Exception& error) {
        // Code 2 leaves found empty and leads to the exception at the end of the method; other
        // codes pass through unchanged.
        if (error.code != 2)
            throw;
    }
    const std::wstring extension = detail::extensionOf(found);
    if (!found.empty() && extension == L".exe") {
        installerFilePath = found;
        return InstallerType::InstallAwareExe;
    }
    if (!found.empty() && extension == L".wix") {
        installerFilePath = found;
        return InstallerType::Wix;
    }
    throw Exception(ErrorCode::InstallerNotFound, "Could not find artifact");
}

// mounted is set last, so after a failed mount unmount() does nothing and reports nothing.
bool ScopedInstallerArtifactImplWin::mount()
{
    if (!zel::os::entryExists(narrow(artifactPath)))
        throw Exception(ErrorCode::InstallerNotFound);
    if (!virtualDisk || !virtualDisk->mount())
        throw Exception(ErrorCode::MountFailed);
    stagingDirectory = virtualDisk->mountPath;
    mounted = !stagingDirectory.empty();
    return mounted;
}

void ScopedInstallerArtifactImplWin::unmount()
{
    if (!mounted || kind != ArtifactKind::Iso || stagingDirectory.empty())
        return;
    // The mount path has already gone, for instance because the user ejected the drive, so there
    // is nothing to detach and no failure to report.
    if (!zel::os::entryExists(narrow(stagingDirectory)) && !zel::os::fileAttributes(narrow(stagingDirectory)))
        return;
    if (virtualDisk && virtualDisk->unmount())
        mounted = false;
    else
        report(ExitState::UnmountFailed);
}

std::wstring ScopedInstallerArtifactImplWin::find(const std::wstring& folder)
{
    const auto attributes = zel::os::fileAttributes(narrow(folder));
    if (folder.empty() || !attributes || !(*attributes & zel::os::FileAttribute::Directory))
        throw Exception(ErrorCode::InstallerNotFound, "could not find the executable file");
    auto listing = zel::os::DirectoryListing::open(narrow(folder));
    if (!listing)
        throw Exception(ErrorCode::FileSystemError, "the folder " + narrow(folder) + " cannot be listed");
    std::size_t count = 0;
    std::wstring lastFolder;
    zel::os::FindEntry entry;
    while (listing->next(entry)) {
        if (entry.name == "." || entry.name == "..")
            continue;
        // Files count as well, so that a folder lying next to any other entry is not entered.
        ++count;
        const std::wstring path = joined(folder, widen(entry.name));
        if (entry.attributes & zel::os::FileAttribute::Directory) {
            lastFolder = path;
            continue;
        }
        if (isSetupExtension(widen(entry.name)))
            return path;
    }
    if (count == 1 && !lastFolder.empty())
        return find(lastFolder);
    throw Exception(ErrorCode::InstallerNotFound, "could not find the executable file");
}

} // namespace zel::installer::util
