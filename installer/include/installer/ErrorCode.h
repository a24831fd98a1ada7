#pragma once

#include <cstdint>

namespace zel::installer {

// The codes of the installer library's errors. The numbers are fixed: they reach logs, callers'
// texts and Upshift's reports. The text of each is in Exception::messageOf.
enum class ErrorCode : std::int32_t {
    None = 0,
    InvalidConfiguration = 1,
    InstallerNotFound = 2,
    InstallationNotFound = 3,
    ApplicationRunning = 4,
    InstallerExecutable = 5,
    InvalidTargetFolder = 6,
    DiskFull = 7,
    MountFailed = 8,
    UnmountFailed = 9,
    UnzipFailed = 10,
    UninstallFailed = 11,
    InstallationBroken = 12,
    InstallerFailed = 13,
    PatchFailed = 14,
    MalformedXml = 15,
    FolderNotCreated = 16,
    NewerVersionInstalled = 17,
    PraxideRunning = 18,
    FileSystemError = 19,
    AlreadyStarted = 20,
    ElevationFailed = 21,
    InternalError = 22,
    SystemNotSupported = 23,
    // "Unknown" has a number of its own in each build of the library; Exception::unknownError()
    // gives the one of the running build.
    UnknownInUpshift = 24,
    Unknown = 25,
};

} // namespace zel::installer
