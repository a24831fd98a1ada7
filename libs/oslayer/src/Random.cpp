#include "oslayer/Random.h"

#include <cerrno>
#include <sys/random.h>

namespace zel::os {

int randomBytes(void* buffer, std::size_t size)
{
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return 0;
}

} // namespace zel::os
