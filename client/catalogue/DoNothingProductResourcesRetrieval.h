/*
 * Starting it has no effect and isRefreshing() stays false, so no retrieval ever shows as running.
 */
#pragma once

#include "ProductResourcesRetrieval.h"

namespace zel::cloud::client {

// Fetches nothing.
class DoNothingProductResourcesRetrieval : public ProductResourcesRetrieval {
public:
    explicit DoNothingProductResourcesRetrieval(VelmoApi&) {}
    bool isRefreshing() const override { return false; }
    void start() override {}
};

} // namespace zel::cloud::client
