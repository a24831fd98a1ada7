// Starts the XML layer once for the whole test program, as the application's start-up does.
#include <zelxml/Init.h>

#include <gtest/gtest.h>

namespace {

class XmlLayerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { zelxml::initialize(0x2000000, 0xF0002); }
    void TearDown() override { zelxml::terminate(); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new XmlLayerEnvironment);

} // namespace
