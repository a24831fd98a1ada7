#pragma once

#include <string>

namespace zel::os {

// The shell's known folders (SHGetFolderPath), all on drive C: of the system root.
enum class KnownFolder {
    RoamingAppData, // C:\Users\<user>\AppData\Roaming
    LocalAppData, // C:\Users\<user>\AppData\Local
    ProgramData, // C:\ProgramData
    ProgramFiles, // C:\Program Files
    ProgramFilesCommon, // C:\Program Files\Common Files
    Documents, // C:\Users\<user>\Documents
    PublicDocuments, // C:\Users\Public\Documents
    Desktop, // C:\Users\<user>\Desktop
    Temp, // C:\Users\<user>\AppData\Local\Temp (GetTempPath, without the final backslash)
    Profile, // C:\Users\<user>
};

// Windows text of the folder (no trailing backslash); its host folder is created when missing.
std::string knownFolder(KnownFolder folder);

// The account name used for C:\Users\<user>.
std::string userName();

} // namespace zel::os
