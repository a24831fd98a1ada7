#pragma once

#include "gp/Library.h"

#include <gtest/gtest.h>

namespace ZEL::GP::test {

// A test on a started library (file types, volume table, device notifications) of the test's own
// system root; stopped again after the test.
class StartedLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initialize(fourCC("Orva"), "Orvane", kInterfaceVersion, kLibraryVersion)); }
    void TearDown() override
    {
        if (isInitialized())
            terminate();
    }
};

} // namespace ZEL::GP::test
