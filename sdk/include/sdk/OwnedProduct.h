#pragma once

#include "commons/UPID.h"

namespace zel::cloud::sdk {

/// A product that the account owns.
class OwnedProduct {
public:
    zel::commons::UPID upid;
};

} // namespace zel::cloud::sdk
