#pragma once

#include <ctime>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zel::devservice {

// What the file server reads from a request head.
struct ParsedRequest {
    bool valid = false;
    std::string method;
    std::string target; // decoded path, query dropped
    bool keepAlive = true;
    // bytes=a-b (b may be absent: nullopt); a suffix range -n has first = nullopt-like marker below.
    std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> range;
    bool suffixRange = false; // range->first is then the suffix length
    bool rangeMalformed = false;
    std::string ifRange;
    std::string rangeHeader; // as sent, for the request log
};

// The status and the part of the file an answer carries.
struct FileAnswer {
    int status = 200;
    std::uint64_t first = 0;
    std::uint64_t length = 0;
    std::uint64_t size = 0;
    std::string etag;
    std::string lastModified;

    std::string head(bool keepAlive) const;
};

ParsedRequest parseRequest(const std::string& head);
// The host path of `target` below `root`, or nullopt when it would leave the root (through "..",
// a symbolic link or an encoded separator).
std::optional<std::string> resolveBelow(const std::string& root, const std::string& target);
FileAnswer answerFor(const ParsedRequest& request, std::uint64_t size, const timespec& modified, bool ignoreRanges);

} // namespace zel::devservice
