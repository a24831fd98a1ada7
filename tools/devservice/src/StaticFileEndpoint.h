#pragma once

#include "Incoming.h"
#include "devservice/Reply.h"

#include <string>

namespace zel::devservice {

/// One file served as it is on disk, with an entity tag made from its size and modification
/// time: "If-None-Match" with a current tag gets 304, a missing file 404. A client that accepts
/// gzip gets the file compressed when it is small enough to compress in memory; larger files
/// are always streamed from disk unchanged.
class StaticFileEndpoint {
public:
    /// `hostPath` may be empty or name a file that does not exist (yet): requests then get 404.
    StaticFileEndpoint(std::string hostPath, std::string contentType);

    Reply answer(const Incoming& request) const;

    /// Files up to this size are gzipped on request.
    static constexpr long long gzipLimit = 16ll * 1024 * 1024;

private:
    std::string m_hostPath;
    std::string m_contentType;
};

} // namespace zel::devservice
