#pragma once

// gtest first: cpprest's U() macro would break gtest's templates.
#include <gtest/gtest.h>

#include "devservice/DevService.h"
#include "sdk/Client.h"
#include "testsupport/WaitUntil.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace sdktest {

namespace sdk = zel::cloud::sdk;
namespace dev = zel::devservice;

inline const char* const applicationToken = "orvane-dev-application-token";
inline const char* const demoUser = "demo@velmora.example";
inline const char* const demoPassword = "demo-password";
inline const char* const grainfield = "5a0f6c2e-1b3d-4e8f-9a7c-0d2e4f6a8b10";
inline const char* const lowtide = "7c1e2d3f-4a5b-4c6d-8e7f-901a2b3c4d5e";

/// A development service on a free loopback port with the sample catalogue, and a client for it.
class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* root = std::getenv("ZEL_SYSTEM_ROOT");
        hintsFile = std::string(root ? root : ".") + "/served-ProductHints.xml";
        service = std::make_unique<dev::DevService>(
            dev::DevService::Options{ORVANE_DEVSERVICE_DEFAULT_DATA, 0, {}, {}, hintsFile});
        service->start();
    }

    sdk::ConnectionSettings settings() const
    {
        sdk::ConnectionSettings s;
        s.scheme = "http";
        s.host = "127.0.0.1";
        s.port = service->port();
        s.userAgent = "Orvane/2.3.0";
        return s;
    }

    sdk::Client client() const { return sdk::Client(applicationToken, settings()); }

    /// Signs the demo user in through the service.
    sdk::Session signIn()
    {
        return client().logIn({demoUser, demoPassword})->result();
    }

    std::string header(const char* endpoint, const char* name) const
    {
        auto recorded = service->control().lastRequest(endpoint);
        if (!recorded)
            return "<no request>";
        auto found = recorded->headers.find(name);
        return found == recorded->headers.end() ? "<absent>" : found->second;
    }

    std::unique_ptr<dev::DevService> service;
    /// The host file the service serves as "/static/phints"; absent until a test writes it.
    std::string hintsFile;
};

/// Runs `call` and returns the Exception it throws; fails the test when it throws nothing.
template <typename Call>
sdk::Exception failureOf(Call call)
{
    try {
        call();
    } catch (const sdk::Exception& e) {
        return e;
    }
    ADD_FAILURE() << "no sdk::Exception was thrown";
    return sdk::Exception(-1, "none");
}

/// Waits a bounded time for a task's result; the bound only catches a hang.
template <typename Task>
auto boundedResult(const std::shared_ptr<Task>& task, std::chrono::seconds bound = std::chrono::seconds(30))
{
    auto future = std::async(std::launch::async, [task] { return task->result(); });
    if (future.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << "the request did not finish";
        std::abort();
    }
    return future.get();
}

using zel::test::waitUntil;

} // namespace sdktest
