#include "commons/DownloadID.h"

namespace zel::commons {

DownloadID::DownloadID(std::uint64_t number)
{
    for (int i = 0; i < 8; ++i)
        m_bytes[15 - i] = static_cast<std::uint8_t>(number >> (8 * i));
}

DownloadID DownloadID::next()
{
    // 122 random bits: a repeat within one process is out of reach.
    return DownloadID(UPID::random());
}

DownloadID DownloadID::fromString(const std::string& text)
{
    return DownloadID(UPID::fromString(text));
}

} // namespace zel::commons
