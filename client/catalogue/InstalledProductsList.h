#pragma once

namespace zel::cloud::client {

// The installed products, as one list value.
struct InstalledProductsList {
};

} // namespace zel::cloud::client
