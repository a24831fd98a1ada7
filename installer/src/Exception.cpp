/*
 * Implements the library's exception, which carries a numeric code, a fixed text looked up by that
 * code and a free detail string. The ErrorCode constructor forwards to the numeric one, which
 * fetches the text at construction. The number for an unknown error depends on the build, so the
 * table and the lookups rely on unknownCode() or a fallback text instead of one fixed constant.
 */
#include "installer/Exception.h"

#include <map>

namespace zel::installer {

namespace {

const std::map<std::int32_t, std::string>& table()
{
    // Being local to the function, the map is built on first use and once only, even with several
    // threads, so an Exception thrown during static initialisation finds it ready.
    static const std::map<std::int32_t, std::string> texts = [] {
        const std::pair<ErrorCode, const char*> named[] = {
            {ErrorCode::None, "No error occurred"},
            {ErrorCode::InvalidConfiguration, "The configuration is not valid"},
            {ErrorCode::InstallerNotFound, "The installer could not be found"},
            {ErrorCode::InstallationNotFound, "The application installation could not be found"},
            {ErrorCode::ApplicationRunning, "The application is already running"},
            {ErrorCode::InstallerExecutable, "Error with the installer executable"},
            {ErrorCode::InvalidTargetFolder, "The installer target directory is invalid"},
            {ErrorCode::DiskFull, "Not enough space on disk"},
            {ErrorCode::MountFailed, "Error while mounting disk image"},
            {ErrorCode::UnmountFailed, "Error while unmounting disk image"},
            {ErrorCode::UnzipFailed, "Error while unzipping installer"},
            {ErrorCode::UninstallFailed, "Uninstall error"},
            {ErrorCode::InstallationBroken, "Installation broken, please check the configuration"},
            {ErrorCode::InstallerFailed, "An error occurred while running the installer"},
            {ErrorCode::PatchFailed, "An error occurred while patching the installer"},
            {ErrorCode::MalformedXml, "XML processing error (document ill-formed)"},
            {ErrorCode::FolderNotCreated, "An error occurred while trying to create a folder"},
            {ErrorCode::NewerVersionInstalled, "A newer version is already installed"},
            {ErrorCode::PraxideRunning, "Praxide is running"},
            {ErrorCode::FileSystemError, "A file system error occurred"},
            {ErrorCode::AlreadyStarted, "The installer was already started"},
            {ErrorCode::ElevationFailed, "There was an error while trying to get elevated privileges"},
            {ErrorCode::InternalError, "An internal error occurred in the installer library"},
            {ErrorCode::SystemNotSupported, "This version of OSX is not supported by the installer"},
        };
        std::map<std::int32_t, std::string> t;
        // emplace keeps the first text if two enumerators should share a number.
        for (const auto& [code, text] : named)
            t.emplace(std::int32_t(code), text);
        // The index operator inserts or overwrites, so this build's unknown code ends up with this
        // text in either case.
        t[Exception::unknownCode()] = "An unknown error occurred";
        return t;
    }();
    return texts;
}

} // namespace

Exception::Exception(ErrorCode code, std::string detail)
    : Exception(std::int32_t(code), std::move(detail)) {}

// The text depends on the code alone: detail is stored beside it and does not enter m_what. In the
// initialisers, code and detail on the right mean the parameters, so the order of the members does
// not matter.
Exception::Exception(std::int32_t code, std::string detail)
    : code(code)
    , detail(std::move(detail))
    , m_what(messageOf(code))
{
}

std::int32_t Exception::unknownCode()
{
#ifdef ORVANE_INSTALLER_UPSHIFT
    return std::int32_t(ErrorCode::UnknownInUpshift);
#else
    return std::int32_t(ErrorCode::Unknown);
#endif
}

// Takes any number: one without a table entry yields the unknown-error text, so an Exception can
// be built from a raw code without a check beforehand.
std::string Exception::messageOf(std::int32_t code)
{
    const auto found = table().find(code);
    return found != table().end() ? found->second : "An unknown error occurred";
}

std::string Exception::message() const
{
    return messageOf(code);
}

} // namespace zel::installer
