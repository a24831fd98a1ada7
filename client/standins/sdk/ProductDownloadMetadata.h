#pragma once

namespace zel::cloud::sdk {

// The metadata of one downloadable item.
struct ProductDownloadMetadata {
};

} // namespace zel::cloud::sdk
