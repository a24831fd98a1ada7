/*
 * Gives the Windows path of a known folder and has its host folder made on the way. The profile
 * folders are built on the user's name.
 */
#include "oslayer/KnownFolders.h"

#include "oslayer/HostPath.h"
#include "oslayer/SystemRoot.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace zel::os {

// The user database comes first, then the USER variable; empty names are passed over, and a fixed
// name ends the search so that the profile path never lacks a part.
std::string userName()
{
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name)
        return entry->pw_name;
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    return "user";
}

std::string knownFolder(KnownFolder folder)
{
    // The user's name only for the folders of the profile: reading it reads the user database.
    const auto profile = [] { return "C:\\Users\\" + userName(); };
    // Stays empty for a value outside the cases below; toHostPath() refuses empty text, so nothing
    // is created then.
    std::string text;
    switch (folder) {
    case KnownFolder::RoamingAppData: text = profile() + "\\AppData\\Roaming"; break;
    case KnownFolder::LocalAppData: text = profile() + "\\AppData\\Local"; break;
    case KnownFolder::ProgramData: text = "C:\\ProgramData"; break;
    case KnownFolder::ProgramFiles: text = "C:\\Program Files"; break;
    case KnownFolder::ProgramFilesCommon: text = "C:\\Program Files\\Common Files"; break;
    case KnownFolder::Documents: text = profile() + "\\Documents"; break;
    case KnownFolder::PublicDocuments: text = "C:\\Users\\Public\\Documents"; break;
    case KnownFolder::Desktop: text = profile() + "\\Desktop"; break;
    case KnownFolder::Temp: text = profile() + "\\AppData\\Local\\Temp"; break;
    case KnownFolder::Profile: text = profile(); break;
    }
    // The result of the creation is not looked at: the path is returned whether or not the folder
    // could be made.
    if (const auto host = toHostPath(text))
        makeHostFolders(*host);
    return text;
}

} // namespace zel::os
