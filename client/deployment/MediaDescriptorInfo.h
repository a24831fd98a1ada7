#pragma once

namespace zel::cloud::client {

// The descriptor of an install medium.
struct MediaDescriptorInfo {
};

} // namespace zel::cloud::client
