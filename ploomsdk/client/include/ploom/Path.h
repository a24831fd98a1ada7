#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace ploom::path {

// The daemon's install file below the user's profile folder (Windows text, UTF-8).
// Throws ploom::Exception when the profile folder is not known.
std::string homeDir();

// The string member `key` of a parsed JSON object; throws ploom::Exception when the value is not an
// object, has no such member or the member is not a string.
std::string getStringForKey(const nlohmann::json& value, const std::string& key);

// The daemon executable's path from the install file, read anew on every call: Windows text as the
// maker's installer writes it, possibly empty. Throws ploom::Exception when the file cannot be
// opened or lacks the member, and nlohmann::json's parse error when it is not JSON.
std::string daemonExecutable();
// The same, from the install file at the given path.
std::string daemonExecutable(const std::string& installFile);

} // namespace ploom::path
