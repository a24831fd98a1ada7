#include "oslayer/Process.h"

#include "oslayer/HostPath.h"

#include <unistd.h>
#include <vector>

namespace zel::os {

std::string executableHostPath()
{
    // readlink does not say when it truncated: grow the buffer until the answer fits with room to spare.
    for (std::size_t size = 256; size <= (1u << 20); size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    return {};
}

std::string executablePath()
{
    const std::string host = executableHostPath();
    return host.empty() ? std::string() : fromHostPath(host);
}

} // namespace zel::os
