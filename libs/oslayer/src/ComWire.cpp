/*
 * Carries length-prefixed frames over Unix stream sockets, and names and stores the files that
 * tell where a class's objects are served. Ids are put in canonical form before they become file
 * names, so different spellings meet at one path. The functions keep no state of their own between
 * calls: what is shared lies in the file system, and the sockets belong to the caller.
 */
#include "ComWire.h"

#include "oslayer/SystemRoot.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zel::os::comwire {

namespace {

bool sendAll(int socket, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; otherwise SIGPIPE would
        // by default end the process.
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receiveAll(int socket, std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::recv(socket, data, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed the stream, which counts as failure even halfway through a
        // frame.
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

bool writeFrame(int socket, const std::vector<std::uint8_t>& payload)
{
    if (payload.size() > kMaxFrame)
        return false;
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::vector<std::uint8_t> frame(4 + payload.size());
    // Shifting gives little-endian order on any host: a length of 300 (0x12C) goes out as 2C 01 00
    // 00.
    for (int i = 0; i < 4; ++i)
        frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    std::memcpy(frame.data() + 4, payload.data(), payload.size());
    return sendAll(socket, frame.data(), frame.size());
}

bool readFrame(int socket, std::vector<std::uint8_t>& payload)
{
    std::uint8_t head[4];
    if (!receiveAll(socket, head, 4))
        return false;
    // The top byte is widened before its shift, since 128 or more shifted by 24 does not fit a
    // signed int.
    const std::uint32_t length = head[0] | (head[1] << 8) | (head[2] << 16) | (std::uint32_t(head[3]) << 24);
    // Checked before the resize, so a corrupt length cannot cause a huge allocation. A length of 0
    // passes and gives an empty payload.
    if (length > kMaxFrame)
        return false;
    payload.resize(length);
    return receiveAll(socket, payload.data(), length);
}

int connectTo(const std::string& path)
{
    sockaddr_un address{};
    // The path and its closing zero must both fit in sun_path, hence the >= here and the size() +
    // 1 in the copy.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may change errno, and the caller is to see the error of connect.
        const int error = errno;
        ::close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

std::string comFolder()
{
    const std::string folder = systemRoot() + "/run/com";
    // The chmod calls that follow also cover folders that already existed, and the umask does not
    // apply to them.
    makeHostFolders(folder, 0700);
    ::chmod((systemRoot() + "/run").c_str(), 0700);
    ::chmod(folder.c_str(), 0700);
    return folder;
}

// Drops braces wherever they stand and adds one pair, so "{ab-1}" and "AB-1" both become "{AB-1}"
// and a second pass changes nothing.
std::string canonicalId(const std::string& id)
{
    std::string text;
    for (char c : id)
        if (c != '{' && c != '}')
            text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "{" + text + "}";
}

std::string classLinkPath(const std::string& clsid) { return comFolder() + "/" + canonicalId(clsid); }

std::string runningObjectPath(const std::string& clsid) { return comFolder() + "/rot-" + canonicalId(clsid); }

bool writeAnnouncement(const std::string& path, const Announcement& announcement)
{
    // Written beside the target and then renamed over it, so a reader finds either the old file or
    // the complete new one. The process id keeps two writing processes off each other's temporary
    // file.
    const std::string temporary = path + ".new" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << announcement.socketPath << '\n'
            << announcement.object << '\n'
            << announcement.iid << '\n';
        if (!out.flush()) {
            ::unlink(temporary.c_str());
            return false;
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool readAnnouncement(const std::string& path, Announcement& announcement)
{
    std::ifstream in(path);
    std::string object;
    // Fewer than three lines is a failure; the fields read up to then have already been
    // overwritten, so use the result only on true.
    if (!std::getline(in, announcement.socketPath) || !std::getline(in, object) || !std::getline(in, announcement.iid))
        return false;
    try {
        announcement.object = static_cast<std::uint32_t>(std::stoul(object));
    } catch (const std::exception&) {
        return false;
    }
    return !announcement.socketPath.empty();
}

} // namespace zel::os::comwire
