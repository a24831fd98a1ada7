#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>

namespace ZEL::GP {

// What Path::fileInfo reports of a file or folder.
struct FileInformation {
    boost::posix_time::ptime created; // UTC
    boost::posix_time::ptime modified; // last write, UTC
    boost::posix_time::ptime lastUsed; // last read or write, UTC
    std::uint32_t sizeKiB = 0; // (bytes + 512) / 1024
    std::uint32_t sizeLow = 0; // low 32 bits of the size in bytes
    std::uint32_t attributes = 0; // read-only (1), hidden (2), system (4); other bits cleared
};

} // namespace ZEL::GP
