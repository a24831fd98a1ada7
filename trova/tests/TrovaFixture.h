/*
 * Runs the real client against a local telemetry service, so that tests can watch both the uploads
 * and the cache file. SetUp starts the service and picks the cache path; start or startWith then
 * sets options, cache file and end event before calling initialize. Tests read results from the
 * service, the registry helpers or cacheFile. TearDown calls shutdown again even where the test
 * already did, so a second call has to be harmless.
 */
#pragma once

#include "devservice/TelemetryService.h"
#include "trova/Trova.h"
#include "trova/internal/StartOptions.h"

#include <gp/RegistryKey.h>
#include <testsupport/TempDir.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace zel::trova::test {

using Answer = zel::devservice::TelemetryService::Answer;
using namespace std::chrono_literals;

inline const std::string kDefaultToken = "c9e4a1d7b3f05e8296ad4c1b7e30f5d2";
inline const std::string kAlternativeToken = "8d2f6b0e4a97c3d1f5e08b2a6c4d9e17";

// One client per test process, against the test's own telemetry service and system root.
class TrovaTest : public ::testing::Test {
public:
    void SetUp() override
    {
        service.start();
        const char* data = std::getenv("XDG_DATA_HOME");
        cachePath = std::string(data ? data : "/tmp") + "/trova_cache";
    }

    // A worker still running while the process ends would find the registry's statics gone.
    void TearDown() override { shutdown(); }

    // The 60 s pause outlasts the waits in the tests, so a retry seen after a failure comes from a
    // wake-up and not from the pause running out.
    StartOptions fastOptions() const
    {
        StartOptions options;
        options.configurationUrl = service.configurationUrl();
        options.uploadWait = 400ms;
        options.failurePause = 60s;
        return options;
    }

    std::string configurationFile(const std::string& url, int version = 1) const
    {
        return "TrackingServiceURL=" + url + "\nVersion=" + std::to_string(version) + "\n";
    }

    // Starts the client with the service's upload address as its configuration.
    void start(int mode = 0, bool withSystemProperties = false)
    {
        // The configuration has to be in place before the client starts, since the client may ask
        // for it at once.
        service.setConfiguration(configurationFile(service.uploadUrl()));
        startWith(fastOptions(), mode, withSystemProperties);
    }

    void startWith(const StartOptions& options, int mode = 0, bool withSystemProperties = false)
    {
        setStartOptions(options);
        setCacheFile(cachePath, 1500);
        setSendApplicationEnd(false);
        initialize("Orvane", zel::commons::VersionNumber{1, 2, 3, 4, true}, mode, withSystemProperties);
    }

    nlohmann::json cacheFile() const
    {
        // With exceptions turned off, broken or empty text gives a discarded value, and the test
        // fails on its own comparison instead of on a parse error.
        return nlohmann::json::parse(zel::test::readFile(cachePath), nullptr, false);
    }

    static Event numbered(int n)
    {
        Event event("Step");
        event.setProperty("n", Value(std::int64_t(n)));
        return event;
    }

    static std::string registryText(const std::string& key, const std::string& name)
    {
        ZEL::GP::RegistryKey registryKey;
        std::string value;
        // A key that can't be opened and a value that can't be read both give this marker, which
        // tells them apart from a stored empty text.
        if (!ZEL::GP::openMakerRegistryKey(registryKey, key, 9) || !registryKey.readString(name, value))
            return "<missing>";
        return value;
    }

    static std::uint32_t registryDword(const std::string& key, const std::string& name)
    {
        ZEL::GP::RegistryKey registryKey;
        // Stays 99 when nothing is read, so a missing value can't pass for the 0 or 1 that the
        // tests expect.
        std::uint32_t value = 99;
        if (ZEL::GP::openMakerRegistryKey(registryKey, key, 9))
            registryKey.readDword(name, value);
        return value;
    }

    static void writeRegistryText(const std::string& key, const std::string& name, const std::string& value)
    {
        ZEL::GP::RegistryKey registryKey;
        // A failed ASSERT leaves only this helper: the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(registryKey, key, 15));
        ASSERT_TRUE(registryKey.setString(name, value));
    }

    static void writeRegistryDword(const std::string& key, const std::string& name, std::uint32_t value)
    {
        ZEL::GP::RegistryKey registryKey;
        ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(registryKey, key, 15));
        ASSERT_TRUE(registryKey.setDword(name, value));
    }

    zel::devservice::TelemetryService service;
    std::string cachePath;
};

// The names of the events, in order ("Step" events as "Step <n>").
inline std::vector<std::string> eventNames(const nlohmann::json& events)
{
    std::vector<std::string> names;
    for (const auto& event : events) {
        std::string name = event.value("event", "");
        if (name == "Step")
            name += " " + std::to_string(event["properties"]["n"].get<int>());
        names.push_back(name);
    }
    return names;
}

} // namespace zel::trova::test
