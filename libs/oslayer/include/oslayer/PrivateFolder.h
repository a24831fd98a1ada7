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

} // namespace zel::os
