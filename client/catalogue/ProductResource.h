#pragma once

namespace zel::cloud::client {

// One resource of a product, as the client keeps it.
struct ProductResource {
};

} // namespace zel::cloud::client
