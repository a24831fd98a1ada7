#pragma once

namespace zel::cloud::client {

// What a download check found for one product.
struct ProductDownloadInfo {
};

} // namespace zel::cloud::client
