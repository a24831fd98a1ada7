/*
 * Reads and writes state files as a whole and prepares their folder. A missing file is an ordinary
 * result when reading, whereas an unreadable one throws, so existing state is not mistaken for
 * none. A write fills a temporary file, syncs it and renames it over the target; a failure on the
 * way leaves the target as it was.
 */
#include "StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel::devservice {

void prepareStateFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The mode is also set on a folder that existed before, which narrows wider permissions.
    if (error || !std::filesystem::is_directory(folder, error) || ::chmod(folder.c_str(), 0700) != 0)
        throw std::runtime_error("cannot use the state folder " + folder);
}

std::optional<std::string> readStateFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code error;
        // If the existence check itself fails, as below a folder that may not be searched, the
        // file does not count as absent.
        if (!std::filesystem::exists(file, error) && !error)
            return std::nullopt;
        throw std::runtime_error("cannot read the state file " + file);
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        throw std::runtime_error("cannot read the state file " + file);
    return content.str();
}

bool writeStateFile(const std::string& file, const std::string& content)
{
    // mkstemp makes the file for its owner alone, next to the target, so that the rename replaces
    // it on the same file system.
    std::string temporary = file + ".XXXXXX";
    // Replaces the X characters in place, so the string then holds the real name that rename and
    // unlink need.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // write may take only part of the bytes; the next round continues behind them.
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    // Synced before the rename, so that the target's name does not come to stand for data that has
    // not reached the disk.
    written = written && ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even after a failed write.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace zel::devservice
