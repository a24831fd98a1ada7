#pragma once

#include <cstdint>
#include <string>

namespace zel::cloud::client {

// What a metalink download gives its caller: the document, or the failure's text and whether it
// was a network failure.
struct MetalinkFileResult {
    std::string metalink;
    std::string errorMessage;
    std::int32_t networkError = 0;
};

} // namespace zel::cloud::client
