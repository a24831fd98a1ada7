#pragma once

#include "VelmoApi.h"

namespace zel::cloud::client {

// A facade that sends no request: no result ever arrives.
class DoNothingVelmoApi : public VelmoApi {
public:
    explicit DoNothingVelmoApi(Configuration&) {}
    void cancelAllTasks() override {  }
    void createAccount(const AccountCreationData&) override {}
};

} // namespace zel::cloud::client
