#include "commons/DownloadID.h"

#include <atomic>

namespace zel::commons {

DownloadID DownloadID::next()
{
    static std::atomic<std::uint64_t> counter{0};
    return DownloadID(++counter);
}

} // namespace zel::commons
