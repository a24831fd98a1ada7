#include "oslayer/HostPath.h"

#include "HostEntry.h"

#include "oslayer/Drives.h"

#include <cctype>
#include <dirent.h>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace zel::os {

namespace {

bool existsOnHost(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The name of an entry of `folder` that equals `component` but for ASCII case, if there is one.
std::optional<std::string> findIgnoringCase(const std::string& folder, const std::string& component)
{
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Views into the given text, which outlives them: a conversion runs for every file touched, and
// its components need no copies of their own.
std::vector<std::string_view> splitComponents(std::string_view rest)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] != '\\' && rest[i] != '/')
            continue;
        if (i > start)
            parts.push_back(rest.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

// `base` followed by the components [from, to), each after a "/".
std::string joined(const std::string& base, const std::vector<std::string_view>& components, std::size_t from, std::size_t to)
{
    std::size_t size = base.size();
    for (std::size_t i = from; i < to; ++i)
        size += 1 + components[i].size();
    std::string path;
    path.reserve(size);
    path += base;
    for (std::size_t i = from; i < to; ++i) {
        path += '/';
        path += components[i];
    }
    return path;
}

} // namespace

std::optional<std::string> toHostPath(std::string_view windowsText)
{
    // Only "X:" followed by nothing or a separator; UNC (\\server\share) and relative text have no host form.
    if (windowsText.size() < 2 || windowsText[1] != ':' || !std::isalpha(static_cast<unsigned char>(windowsText[0])))
        return std::nullopt;
    if (windowsText.size() > 2 && windowsText[2] != '\\' && windowsText[2] != '/')
        return std::nullopt;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(windowsText[0])));

    // Windows folds "." and ".." textually and never climbs above the drive's root.
    std::vector<std::string_view> components;
    for (std::string_view component : splitComponents(windowsText.substr(2))) {
        if (component == ".")
            continue;
        if (component == "..") {
            if (!components.empty())
                components.pop_back();
            continue;
        }
        components.push_back(component);
    }

    std::string host;
    std::size_t done = 0; // components of `host` that exist on the host
    // The deepest existing level below `host`: whatever exists below a level makes that level
    // exist, so it is looked for from the end, most often found at once or one level up.
    const auto descend = [&] {
        for (std::size_t found = components.size(); found > done; --found) {
            std::string deepest = joined(host, components, done, found);
            if (existsOnHost(deepest)) {
                host = std::move(deepest);
                done = found;
                return;
            }
        }
    };

    // The common case costs one look: a path that exists as given needs no case-insensitive
    // look-up, and on C: a path of which anything exists needs no drive folder made either.
    bool descended = false;
    if (letter == 'C' && !components.empty()) {
        host = detail::systemRootText() + "/drives/C";
        descend();
        if (done == components.size())
            return host;
        descended = true;
    }
    if (done == 0) {
        const auto drive = driveFor(letter);
        if (!drive)
            return std::nullopt;
        host = drive->hostRoot == "/" ? std::string() : drive->hostRoot;
    }
    while (done < components.size()) {
        if (!descended) {
            descend();
            if (done == components.size())
                break;
        }
        descended = false;
        // The next component is missing under its own case: another case of it, or nothing below it.
        const auto other = findIgnoringCase(host, std::string(components[done]));
        if (!other)
            return joined(host, components, done, components.size());
        host += "/" + *other;
        ++done;
    }
    return host.empty() ? std::string("/") : host;
}

std::string fromHostPath(std::string_view hostPath)
{
    const std::string path(hostPath);
    if (path.empty() || path[0] != '/')
        return path;

    // The deepest drive root that holds the path gives the letter; Z: ("/") holds everything else.
    char letter = 'Z';
    std::string root;
    for (const DriveEntry& entry : driveTable()) {
        const std::string& candidate = entry.hostRoot;
        if (candidate == "/" || candidate.size() <= root.size())
            continue;
        const bool inside = path == candidate
            || (path.size() > candidate.size() && path.compare(0, candidate.size(), candidate) == 0
                && path[candidate.size()] == '/');
        if (inside) {
            letter = entry.letter;
            root = candidate;
        }
    }

    std::string windows = std::string(1, letter) + ":\\";
    for (char c : std::string_view(path).substr(root.size())) {
        const char converted = c == '/' ? '\\' : c;
        if (!(converted == '\\' && windows.back() == '\\'))
            windows += converted;
    }
    // "C:\" keeps its backslash; a folder text "C:\x\" given with a trailing "/" loses it.
    if (windows.size() > 3 && windows.back() == '\\')
        windows.pop_back();
    return windows;
}

} // namespace zel::os
