/*
 * Provides a stateless usage log whose overridden counters return 0 whatever happened before.
 */
#pragma once

#include "UsageLogModel.h"

namespace zel::cloud::client {

// Counts nothing: every counter is 0.
class DummyUsageLogModel : public UsageLogModel {
public:
    DummyUsageLogModel() {}
    quint64 installAllClicks() const override { return 0; }
    quint64 productDetailViewsOpened() const override { return 0; }
    quint64 updatesNotInstalled() const override { return 0; }
};

} // namespace zel::cloud::client
