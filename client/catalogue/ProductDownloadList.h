#pragma once

namespace zel::cloud::client {

// The product downloads, as one list value.
struct ProductDownloadList {
};

} // namespace zel::cloud::client
