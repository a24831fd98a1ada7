#pragma once

#include "FeatureUsage.h"

namespace zel::cloud::client {

class Configuration;
class UsageLogModel;

// The feature-usage record handed to the telemetry back end at exit: the usage counters and the
// list view style by the name of its enumerator ("Card" or "List"; empty for an unknown value).
FeatureUsage featureUsageSummary(const UsageLogModel& usage, const Configuration& configuration);

} // namespace zel::cloud::client
