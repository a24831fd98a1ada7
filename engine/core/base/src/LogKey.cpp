#include "engine/Blowfish.h"

namespace ZEL::PX3 {

// Keeps the log readable by the maker's support tools; it protects nothing, since every binary
// carries it. Nothing secret (tokens, passwords, proxy credentials, signed URLs) is ever logged.
const std::string& logKey()
{
    static const std::string key = ORVANE_ENGINE_LOG_KEY;
    return key;
}

} // namespace ZEL::PX3
