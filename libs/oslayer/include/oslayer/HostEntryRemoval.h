#pragma once

#include <string>

namespace zel::os {

// Removal of single entries by host path (FolderEntries::hostPath and the like), for a caller that
// knows what it made and takes it away again without listing it.

// DeleteFile: a file or a symbolic link, never a folder.
bool removeHostFile(const std::string& hostPath);
// RemoveDirectory: an empty folder only.
bool removeEmptyHostFolder(const std::string& hostPath);

} // namespace zel::os
