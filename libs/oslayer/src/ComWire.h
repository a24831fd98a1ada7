#pragma once

// Frames of the COM activation sockets: a 32-bit little-endian length, then that many bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace zel::os::comwire {

constexpr std::size_t kMaxFrame = 64 * 1024;

// Requests, by their first byte.
enum Op : std::uint8_t {
    Create = 1, // clsid, iid -> hr, object id; the connection then holds the object
    Bind = 2, // object id, iid -> hr; the connection then holds the object (QueryInterface, ROT)
    Call = 3, // method, argument bytes -> hr, out bytes
};

bool writeFrame(int socket, const std::vector<std::uint8_t>& payload);
// False on end of stream, an error or a frame over kMaxFrame.
bool readFrame(int socket, std::vector<std::uint8_t>& payload);

// A connected stream socket to a Unix path, or -1 (errno set).
int connectTo(const std::string& path);

// <system root>/run/com, owner-only.
std::string comFolder();
// Canonical form of a class or interface id: upper case, with braces.
std::string canonicalId(const std::string& id);
// Where a class's live server is linked.
std::string classLinkPath(const std::string& clsid);
// Where a running object of a class is announced.
std::string runningObjectPath(const std::string& clsid);

// A running object's announcement: the serving socket, the object and its interface, one per line
// (a system root may hold blanks).
struct Announcement {
    std::string socketPath;
    std::uint32_t object = 0;
    std::string iid;
};
bool writeAnnouncement(const std::string& path, const Announcement& announcement);
bool readAnnouncement(const std::string& path, Announcement& announcement);

} // namespace zel::os::comwire
