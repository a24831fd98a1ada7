// The well-known folders of the user's system and the location of the running executable.
#include "gp/Path.h"

#include "oslayer/Environment.h"
#include "oslayer/KnownFolders.h"
#include "oslayer/Process.h"

#include <optional>

namespace ZEL::GP {

namespace {

// The company folder is this fixed name, whatever company name the library was started with.
constexpr const char* kCompanyFolder = "Velmora";

// The ids follow the Windows CSIDL numbering; those not listed here give no folder.
std::optional<zel::os::KnownFolder> knownFolderOf(int id)
{
    switch (id) {
    case 0x26: return zel::os::KnownFolder::ProgramFiles;
    case 0x2B: return zel::os::KnownFolder::ProgramFilesCommon;
    case 0x1C: return zel::os::KnownFolder::LocalAppData;
    case 0x05: return zel::os::KnownFolder::Documents;
    case 0x2E: return zel::os::KnownFolder::PublicDocuments;
    case 0x10: return zel::os::KnownFolder::Desktop;
    default: return std::nullopt;
    }
}

// An empty text leaves the path as it was. Otherwise the path is cleared first, because
// setDirectory keeps the name and extension already present.
bool setFolder(Path& path, const std::string& text)
{
    if (text.empty())
        return false;
    path.clear();
    path.setDirectory(text);
    return true;
}

// The subfolders are appended only once the base folder is known, so a failure leaves the path
// unchanged.
bool folderWithCompany(Path& path, int id, bool withCompany, const char* subFolder)
{
    if (!specialFolder(id, path))
        return false;
    path.appendCompanyFolder(withCompany, subFolder);
    return true;
}

} // namespace

bool specialFolder(int id, Path& path)
{
    const auto folder = knownFolderOf(id);
    return folder && setFolder(path, zel::os::knownFolder(*folder));
}

// The two steps build on each other: the second reads the directory the first has set, so the
// company folder comes before subFolder. Each relies on the directory ending in a backslash:
// "C:\Data\" with subFolder "Tools" becomes "C:\Data\Tools\". Nothing is created on disk.
void Path::appendCompanyFolder(bool withCompany, const char* subFolder)
{
    if (withCompany)
        setDirectory(drive + directory + kCompanyFolder);
    if (subFolder && *subFolder)
        setDirectory(drive + directory + subFolder);
}

bool Path::programFiles(bool withCompany, const char* subFolder)
{
    return folderWithCompany(*this, 0x26, withCompany, subFolder);
}

bool Path::commonProgramFiles(bool withCompany) { return folderWithCompany(*this, 0x2B, withCompany, nullptr); }

bool Path::commonProgramFilesX86(bool withCompany)
{
    // This folder comes from the environment, not from the id table; if the variable is unset or
    // empty, the path keeps its old value.
    const auto value = zel::os::environmentVariable("CommonProgramFiles(x86)");
    if (!value || !setFolder(*this, *value))
        return false;
    appendCompanyFolder(withCompany, nullptr);
    return true;
}

bool Path::localAppData(bool withCompany, const char* subFolder)
{
    return folderWithCompany(*this, 0x1C, withCompany, subFolder);
}

bool Path::documentsFolder(bool withCompany, const char* subFolder)
{
    return folderWithCompany(*this, 0x05, withCompany, subFolder);
}

bool Path::commonDocuments(bool withCompany, const char* subFolder)
{
    return folderWithCompany(*this, 0x2E, withCompany, subFolder);
}

bool Path::desktopFolder() { return specialFolder(0x10, *this); }

bool Path::tempFolder()
{
    // Cleared before the lookup, so here a failure leaves an empty path, unlike in the functions
    // above.
    clear();
    return setFolder(*this, zel::os::knownFolder(zel::os::KnownFolder::Temp));
}

bool Path::executablePath()
{
    // Read once per process; concurrent first calls wait for it. Never truncated.
    static const std::string executable = zel::os::executablePath();
    // An empty result is kept for the life of the process as well, so later calls also return
    // false.
    if (executable.empty())
        return false;
    setFromText(executable);
    return true;
}

} // namespace ZEL::GP
