/*
 * Accepts the platform layer and the folder listing, stores neither and overrides no method.
 */
#pragma once

#include "ProductRelocationModel.h"

namespace zel::cloud::client {

// Moves nothing.
class DoNothingProductRelocationModel : public ProductRelocationModel {
public:
    DoNothingProductRelocationModel(IEasyPAL&, FolderListing) {}
};

} // namespace zel::cloud::client
