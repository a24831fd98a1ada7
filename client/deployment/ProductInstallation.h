#pragma once

namespace zel::cloud::client {

// One installation of a product.
struct ProductInstallation {
    friend bool operator==(const ProductInstallation&, const ProductInstallation&) { return true; }
};

} // namespace zel::cloud::client
