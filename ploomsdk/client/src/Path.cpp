/*
 * Finds the daemon's program by reading the "path" entry of the install file in the user's
 * profile. Each call opens and parses the file again and keeps nothing, so a changed installation
 * is seen at the next call.
 */
#include "ploom/Path.h"

#include "ploom/Exception.h"

#include "oslayer/Files.h"
#include "oslayer/HostPath.h"
#include "oslayer/KnownFolders.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace ploom::path {

// Returns the full path of install.json, not the home folder itself.
std::string homeDir()
{
    const std::string profile = zel::os::knownFolder(zel::os::KnownFolder::Profile);
    if (profile.empty())
        throw Exception("ploom::path::homeDir(): failed to get home directory.");
    return profile + "\\AppData\\Local\\Velmora\\PLOOM\\install.json";
}

std::string getStringForKey(const nlohmann::json& value, const std::string& key)
{
    if (!value.is_object() || !value.contains(key))
        throw Exception("path::getStringForKey(): Can't find key '" + key + "'.");
    const nlohmann::json& member = value.at(key);
    if (!member.is_string())
        throw Exception("path::getStringForKey(): Value for key '" + key + "' is not a string.");
    return member.get<std::string>();
}

std::string daemonExecutable(const std::string& installFile)
{
    const auto host = zel::os::toHostPath(installFile);
    const auto attributes = zel::os::fileAttributes(installFile);
    std::ifstream in;
    // Opening a folder for reading "works" here but not on Windows: it is no settings file.
    if (host && attributes && !(*attributes & zel::os::FileAttribute::Directory))
        in.open(*host, std::ios::binary);
    // The stream is still closed if the path has no host form, nothing exists there, it is a
    // folder or opening failed; all end in this one error.
    if (!in.is_open())
        throw Exception("path::daemonExecutable(): Can't open settings file at path " + installFile);
    // Malformed JSON throws the library's own parse_error, not ploom::Exception, so callers must
    // catch std::exception to cover both.
    nlohmann::json value;
    in >> value;
    return getStringForKey(value, "path");
}

std::string daemonExecutable()
{
    return daemonExecutable(homeDir());
}

} // namespace ploom::path
