#pragma once

#include <cstdint>
#include <string>

namespace zel::cloud::sdk {

/// What every download request shares.
class RequestBase {
public:
    virtual ~RequestBase() = default;

    /// 1 asks for a compressed response; any other value for none.
    std::int32_t compression = 0;
};

/// The conditional download of one file.
class DownloadRequest : public RequestBase {
public:
    /// The file to write, UTF-8; "/" and "\" both separate.
    std::string filePath;
    /// The entity tag of the copy already on disk; empty when there is none.
    std::string eTag;
};

class DownloadResponse {
public:
    enum Status : std::int32_t {
        None = 0,
        Downloaded = 1,
        NotModified = 2
    };

    /// The file written (backslashes only); for NotModified the caller's path unchanged.
    std::string filePath;
    /// The entity tag the server sent with the file; empty when it sent none.
    std::string eTag;
    std::string contentType;
    /// The "Content-Length" value; 0 when absent.
    std::uint64_t contentLength = 0;
    /// Body bytes written to the file.
    std::uint64_t size = 0;
    std::int32_t status = None;
};

} // namespace zel::cloud::sdk
