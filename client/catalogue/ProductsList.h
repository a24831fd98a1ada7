#pragma once

namespace zel::cloud::client {

// The products of the engine, as one list value.
struct ProductsList {
};

} // namespace zel::cloud::client
