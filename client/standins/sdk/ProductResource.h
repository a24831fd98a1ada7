#pragma once

namespace zel::cloud::sdk {

// One resource of a product, as the service reports it.
struct ProductResource {
};

} // namespace zel::cloud::sdk
