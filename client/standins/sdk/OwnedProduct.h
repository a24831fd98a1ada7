#pragma once

namespace zel::cloud::sdk {

// One product the account owns, as the service reports it.
struct OwnedProduct {
};

} // namespace zel::cloud::sdk
