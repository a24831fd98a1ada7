#pragma once

#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZEL::PX3 {

// One file of a metalink description: its name, size, hashes (type -> lower-case hex) and sources
// in document order. Equal member by member (the size only where both have one), so that an equal
// running download can be joined.
struct FileInfo {
    struct Source {
        std::string url;
        std::int32_t priority = 0;
        std::string location;
        friend bool operator==(const Source& a, const Source& b)
        {
            return a.url == b.url && a.priority == b.priority && a.location == b.location;
        }
    };

    std::string name;
    std::uint64_t size = 0;
    bool hasSize = false;
    std::map<std::string, std::string> hashes;
    std::vector<Source> sources;

    friend bool operator==(const FileInfo& a, const FileInfo& b)
    {
        return a.name == b.name && a.hasSize == b.hasSize && (!a.hasSize || a.size == b.size)
            && a.hashes == b.hashes && a.sources == b.sources;
    }
    friend bool operator!=(const FileInfo& a, const FileInfo& b) { return !(a == b); }

    // Reads every "file" element of a metalink root into `files` (emptied first), keeping only
    // http and https sources; a size that is not plain decimal digits fitting 64 bits leaves the
    // entry without one. False when the root is not "metalink".
    static bool readMetalink(const xercesc::DOMElement* root, std::vector<FileInfo>& files);
    // Every entry has a plain name (no folder, drive or "..", no control characters), a size, a
    // SHA-256 ("sha-256", lower-case hex) and an http or https source; names are unique whatever
    // their letter case; the list is not empty.
    static bool validateList(const std::vector<FileInfo>& files);
    // The files as a Metalink 4 document, which readMetalink reads back to equal entries (sources
    // in order with their priority and location, hashes by type). False when a name, hash or
    // source text cannot be put into XML.
    static bool writeMetalink(const std::vector<FileInfo>& files, std::string& document);
};

} // namespace ZEL::PX3
