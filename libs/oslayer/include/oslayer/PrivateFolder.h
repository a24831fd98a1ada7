#pragma once

#include <string>

namespace zel::os {

// A folder only the current user may use, for working files shared by one user's processes.

// Creates one folder level (no parents) that only its owner can read, write or enter, as
// CreateDirectory with a security descriptor granting the current user alone. False when it
// could not be made (it may already exist).
bool makePrivateFolder(const std::string& hostPath);

// True when the path is a real folder (no symbolic link, as Windows would refuse a reparse point)
// owned by the current user.
bool isFolderOfCurrentUser(const std::string& hostPath);

// Replaces the file's content in one step: the bytes go to a new owner-only file (0600, as a file
// whose security descriptor grants the current user alone) beside it, which is then renamed over
// the file (MoveFileEx with MOVEFILE_REPLACE_EXISTING), so a crash never leaves half a file.
// False, with the file unchanged, when any step fails.
bool writePrivateFile(const std::string& hostPath, const std::string& bytes);

} // namespace zel::os
