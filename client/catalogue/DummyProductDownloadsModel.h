#pragma once

#include "ProductDownloadsModel.h"

namespace zel::cloud::client {

// No downloads.
class DummyProductDownloadsModel : public ProductDownloadsModel {
public:
    DummyProductDownloadsModel() {}
};

} // namespace zel::cloud::client
