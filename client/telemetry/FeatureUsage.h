#pragma once

namespace zel::cloud::client {

// The feature-usage record handed to the telemetry back end at exit.
struct FeatureUsage {
};

} // namespace zel::cloud::client
